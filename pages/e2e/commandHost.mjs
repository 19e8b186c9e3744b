// The command host (moraine-host) as a child process: JSON-line calls on its
// standard input, replies and events on its standard output.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export class CommandHost {
  #child;
  #nextId = 1;
  #pending = new Map();
  #eventListeners = new Set();
  #exited;
  stderr = "";

  constructor(child) {
    this.#child = child;
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (text) => (this.stderr += text));
    createInterface({ input: child.stdout }).on("line", (line) => this.#onLine(line));
    this.#exited = new Promise((ok) => child.once("exit", (code, signal) => ok({ code, signal })));
    this.#exited.then(({ code, signal }) => {
      for (const answer of this.#pending.values())
        answer({ error: `the command host stopped (${signal ?? code}): ${this.stderr.trim()}` });
      this.#pending.clear();
    });
  }

  /**
   * Starts `binary --data-dir dataDir` and `args`, with `env` added to this process's, through
   * `wrapper` (a program that runs the rest of its arguments) when given; rejects when it cannot
   * be started.
   */
  static async start({ binary, dataDir, env, wrapper, args = [] }) {
    const command = wrapper ? [wrapper, binary] : [binary];
    const child = spawn(command[0], [...command.slice(1), "--data-dir", dataDir, ...args], {
      stdio: ["pipe", "pipe", "pipe"],
      env: env ? { ...process.env, ...env } : process.env,
    });
    await new Promise((ok, fail) => {
      child.once("spawn", ok);
      child.once("error", fail);
    });
    return new CommandHost(child);
  }

  get pid() {
    return this.#child.pid;
  }

  /**
   * Sends one call: { cmd, args } or { cmd, bytes_b64 }, and the window label.
   * Resolves with the host's reply line without its id: { ok }, { error } or
   * { bytes_b64 }. Never rejects.
   */
  request({ cmd, args, bytes_b64, window = "main" }) {
    const id = this.#nextId++;
    const call = bytes_b64 === undefined ? { id, cmd, args: args ?? {}, window } : { id, cmd, bytes_b64, window };
    return new Promise((answer) => {
      if (this.#child.exitCode !== null || this.#child.signalCode !== null)
        return answer({ error: "the command host has stopped" });
      this.#pending.set(id, answer);
      this.#child.stdin.write(JSON.stringify(call) + "\n");
    });
  }

  /**
   * Hands paths to a window as its file dialog ("dialog") or a drop ("drop",
   * at `position`) would; the host grants them and, for a drop, sends the
   * window's drag events. Resolves with { ok } (the dialog's paths, or null)
   * or { error }.
   */
  handOut({ hand, paths, position, window = "main" }) {
    const id = this.#nextId++;
    const line = { id, hand, window, paths, ...(position ? { position } : {}) };
    return new Promise((answer) => {
      if (this.#child.exitCode !== null || this.#child.signalCode !== null)
        return answer({ error: "the command host has stopped" });
      this.#pending.set(id, answer);
      this.#child.stdin.write(JSON.stringify(line) + "\n");
    });
  }

  /** Calls `cb({ event, window, payload })` for every event line; returns the unsubscribe. */
  onEvent(cb) {
    this.#eventListeners.add(cb);
    return () => this.#eventListeners.delete(cb);
  }

  /** Kills it as a crash would; resolves with its exit. */
  async kill() {
    this.#child.kill("SIGKILL");
    return this.#exited;
  }

  /** Ends its input, so it finishes its calls and closes the vault; resolves with its exit. */
  async stop() {
    this.#child.stdin.end();
    return this.#exited;
  }

  #onLine(line) {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      this.stderr += `[unreadable line] ${line}\n`;
      return;
    }
    if ("event" in message) {
      for (const cb of [...this.#eventListeners]) cb(message);
      return;
    }
    const answer = this.#pending.get(message.id);
    if (!answer) return;
    this.#pending.delete(message.id);
    const { id: _id, ...reply } = message;
    answer(reply);
  }
}
