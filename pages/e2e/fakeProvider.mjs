// The scriptable stand-in AI provider (ai/testing/fake_provider.py) on 127.0.0.1, driven
// over its standard input and output: `script(path, replies)` queues its answers for a
// path, `requests()` gives what it was sent.
import { spawn } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const kFakeProviderScript = join(repo, "ai/testing/fake_provider.py");
export const kTestKeyring = join(repo, "ai/testing/with_test_keyring.sh");

export class FakeProvider {
  #child;
  #lines;
  port = 0;

  static async start() {
    const fake = new FakeProvider();
    fake.#child = spawn("python3", [kFakeProviderScript], { stdio: ["pipe", "pipe", "inherit"] });
    const reader = createInterface({ input: fake.#child.stdout });
    fake.#lines = reader[Symbol.asyncIterator]();
    fake.port = JSON.parse((await fake.#lines.next()).value).port;
    return fake;
  }

  get base() {
    return `http://127.0.0.1:${this.port}`;
  }

  async #call(command) {
    this.#child.stdin.write(JSON.stringify(command) + "\n");
    return JSON.parse((await this.#lines.next()).value);
  }

  /** A JSON reply with the given status, answered once (or to every request with `repeat`). */
  static json(status, body, { repeat = false } = {}) {
    return {
      status,
      headers: [["Content-Type", "application/json"]],
      pieces: [JSON.stringify(body)],
      framing: "length",
      ...(repeat ? { repeat: true } : {}),
    };
  }

  script(path, replies) {
    return this.#call({ op: "script", path, replies });
  }

  async requests() {
    return (await this.#call({ op: "requests" })).requests;
  }

  async stop() {
    await this.#call({ op: "quit" }).catch(() => {});
    this.#child.kill();
  }
}
