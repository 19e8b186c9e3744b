// Pages in headless Chromium against the real command host: the page build
// served with the release policy, and a stand-in for the shell's bridge whose
// calls go to moraine-host and whose events come from it.
import { spawnSync } from "node:child_process";
import { accessSync, constants, existsSync, mkdirSync, readFileSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { delimiter, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { CommandHost } from "./commandHost.mjs";
import { serveDist } from "./staticServer.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "../..");

export const paths = {
  dist: process.env.MOR_PAGES_DIST ?? join(repo, "pages/dist"),
  host: process.env.MOR_HOST_BIN ?? join(repo, "build/bin/moraine-host"),
  policy: join(repo, "app/assets/release_page_policy.txt"),
  artifacts: process.env.MOR_TEST_ARTIFACTS ?? join(repo, "build/test-artifacts"),
  syntheticModel: process.env.MOR_SYNTHETIC_MODEL_BIN ?? join(repo, "build/bin/mor_synthetic_model"),
};

/** Writes the synthetic search model (the real file sizes, seeded weights) into `folder`. */
export function writeSyntheticModel(folder) {
  const run = spawnSync(paths.syntheticModel, [folder], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`the synthetic model could not be written: ${run.stderr || run.error}`);
  return folder;
}

const kChromiumFlags = [
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  // The capture bar records from a made-up microphone, granted without asking.
  "--use-fake-device-for-media-stream",
  "--use-fake-ui-for-media-stream",
];

/** Chromium from MOR_CHROMIUM, else the first `chromium` on PATH. */
export function findChromium() {
  if (process.env.MOR_CHROMIUM) return process.env.MOR_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    const candidate = join(dir, "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {}
  }
  return undefined;
}

/** What the harness needs and does not have, as sentences; empty when all is there. */
export function missingPrerequisites() {
  const missing = [];
  if (!existsSync(join(paths.dist, "index.html"))) missing.push(`no page build at ${paths.dist} (build the project)`);
  if (!existsSync(paths.host)) missing.push(`no command host at ${paths.host} (build moraine-host)`);
  if (!findChromium()) missing.push("no chromium on PATH (scripts/setup.sh installs it)");
  if (!existsSync(paths.syntheticModel)) missing.push(`no synthetic model writer at ${paths.syntheticModel} (build mor_synthetic_model)`);
  return missing;
}

// Runs in the page before any of its scripts: the same object the shell
// defines, over the binding the harness exposes. The window label is added by
// the harness, never taken from the page.
function bridgeStandIn({ label, tutorial }) {
  const hostCall = (call) => window.__morHostCall(call);
  const settle = (reply) => ("error" in reply ? Promise.reject(reply.error) : reply);
  const toBase64 = (bytes) => {
    const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    let text = "";
    for (let i = 0; i < view.length; i += 0x8000) text += String.fromCharCode(...view.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0)).buffer;
  const listeners = new Map();
  // The window operations only say they were asked for: there is no window
  // here to move, and never a maximized one.
  const shellCalls = [];
  const windowOp = (op) => (value) => {
    shellCalls.push(value === undefined ? op : `${op} ${value}`);
    return Promise.resolve(op === "isMaximized" ? false : null);
  };
  const shell = Object.freeze({
    minimize: windowOp("minimize"),
    toggleMaximize: windowOp("toggleMaximize"),
    close: windowOp("close"),
    isMaximized: windowOp("isMaximized"),
    startDrag: windowOp("startDrag"),
    setZoom: windowOp("setZoom"),
    // The file dialog answers what the test said it would (harness.answerFileDialog).
    openFiles: () => window.__morOpenFiles().then(settle).then((r) => r.ok),
  });
  const bridge = {
    window: label,
    tutorial,
    invoke: (cmd, args) => hostCall({ cmd, args: args ?? {} }).then(settle).then((r) => r.ok),
    invokeBytes: (cmd, bytes) => hostCall({ cmd, bytes_b64: toBase64(bytes) }).then(settle).then((r) => r.ok),
    fetchBytes: (cmd, args) =>
      hostCall({ cmd, args: args ?? {} })
        .then(settle)
        .then((r) => ("bytes_b64" in r ? fromBase64(r.bytes_b64) : Promise.reject(`${cmd} answered no bytes`))),
    shell,
    listen(event, cb) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(cb);
      return () => listeners.get(event)?.delete(cb);
    },
  };
  Object.defineProperty(window, "__morBridge", { value: Object.freeze(bridge) });
  Object.defineProperty(window, "__morDeliver", {
    value: (event, payload) => {
      for (const cb of [...(listeners.get(event) ?? [])]) {
        try {
          cb(payload);
        } catch (e) {
          console.error(e);
        }
      }
    },
  });
  // Kept for the tests: the window operations asked for, in order ("setZoom 1.1").
  Object.defineProperty(window, "__morShellCalls", { value: shellCalls });
  // Kept for the tests: what the policy refused.
  const refused = [];
  Object.defineProperty(window, "__morRefused", { value: refused });
  document.addEventListener("securitypolicyviolation", (e) =>
    refused.push({ directive: e.effectiveDirective, blocked: e.blockedURI }),
  );
}

// Runs in the page before any of its scripts, on its first load only: what a
// test wants the page's local storage to hold when it starts.
function seedStorage(entries) {
  const kSeeded = "mor-e2e-seeded";
  if (sessionStorage.getItem(kSeeded)) return;
  sessionStorage.setItem(kSeeded, "1");
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
}

function privateTempRoot() {
  const root = process.env.MOR_TEST_TMP ?? process.env.XDG_RUNTIME_DIR ?? tmpdir();
  mkdirSync(root, { recursive: true });
  return root;
}

/**
 * Starts the server, a command host on a fresh data folder and Chromium.
 * `open(path, { window, storage, viewport, context })` gives a page with the stand-in
 * bridge, its local storage holding `storage` (key -> text) when it first
 * loads, in a window of `viewport` (1200 x 800 unless given), in `context`
 * when given (sharing its storage with the pages there), with the
 * commands of `canned` answered by the test instead of the host;
 * every event the host writes reaches the pages of its window.
 * `answerFileDialog(paths)` sets what the file dialog chooses and `dropFiles`
 * drops files on the main window; both paths are granted for attaching.
 * `hostEnv(dataDir)`, when given, names what the host's environment adds; `hostWrapper`, a
 * program the host is started through (such as the test keyring's); `hostArgs`, switches the
 * host is started with (such as --tutorial).
 */
export async function startHarness({ hostEnv, hostWrapper, hostArgs } = {}) {
  const missing = missingPrerequisites();
  if (missing.length) throw new Error(`the browser tests cannot run: ${missing.join("; ")}`);

  const releasePolicy = readFileSync(paths.policy, "utf8").trim();
  const dataDir = await mkdtemp(join(privateTempRoot(), "pages-e2e-"));
  const server = await serveDist({ dist: paths.dist, releasePolicy });
  const env = hostEnv ? await hostEnv(dataDir) : undefined;
  let host = await CommandHost.start({ binary: paths.host, dataDir, env, wrapper: hostWrapper, args: hostArgs });
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: process.getuid?.() === 0 ? [...kChromiumFlags, "--no-sandbox"] : kChromiumFlags,
  });
  const pages = new Set();
  let dialogAnswer = [];

  const deliver = ({ event, window: label, payload }) => {
    for (const entry of pages) {
      if (entry.label !== label) continue;
      entry.page
        .evaluate(([e, p]) => window.__morDeliver?.(e, p), [event, payload])
        .catch(() => {}); // the page may be closing
    }
  };
  host.onEvent(deliver);

  /** Kills the host as a crash would and starts another on the same data folder; the pages call the new one. */
  async function crashAndRestartHost() {
    await host.kill();
    host = await CommandHost.start({ binary: paths.host, dataDir, env, wrapper: hostWrapper, args: hostArgs });
    host.onEvent(deliver);
    return host;
  }

  // `beforeLoad`: a script run in the page before any of its own ({ script, arg }).
  // `context`: the browser context of a page opened before, so that the two share their page
  // storage as the program's two windows do; a fresh context otherwise.
  async function open(path, { window: label = "main", tutorial = false, storage, viewport, canned, beforeLoad, context: shared } = {}) {
    const context = shared ?? (await browser.newContext({ bypassCSP: false, viewport: viewport ?? { width: 1200, height: 800 } }));
    const page = await context.newPage();
    if (shared && viewport) await page.setViewportSize(viewport);
    const problems = [];
    page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
    page.on("console", (m) => {
      // Failed loads are told apart below, by address.
      if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) problems.push(`console: ${m.text()}`);
    });
    page.on("response", (r) => {
      // The browser asks for a favicon on its own; the pages name none.
      if (r.status() >= 400 && new URL(r.url()).pathname !== "/favicon.ico")
        problems.push(`${r.status()} for ${r.url()}`);
    });
    page.on("requestfailed", (r) => problems.push(`failed: ${r.url()} ${r.failure()?.errorText ?? ""}`));
    // `canned` answers the commands it names in place of the host: {cmd: (args) => ({ ok } or { error })}.
    // Every command the page calls, in order, for tests that count them.
    const calls = [];
    await page.exposeBinding("__morHostCall", async (_source, call) => {
      calls.push(call.cmd);
      return canned?.[call.cmd] ? canned[call.cmd](call.args) : host.request({ ...call, window: label });
    });
    await page.exposeBinding("__morOpenFiles", () => host.handOut({ hand: "dialog", paths: dialogAnswer, window: label }));
    await page.addInitScript(bridgeStandIn, { label, tutorial });
    if (storage) await page.addInitScript(seedStorage, storage);
    if (beforeLoad) await page.addInitScript(beforeLoad.script, beforeLoad.arg);
    const entry = { page, label };
    pages.add(entry);
    page.once("close", () => pages.delete(entry));
    const response = await page.goto(server.origin + path);
    return { page, response, problems, context, calls };
  }

  async function close() {
    await browser.close().catch(() => {});
    const exit = await host.stop();
    await server.close();
    await rm(dataDir, { recursive: true, force: true });
    return exit;
  }

  /** What the next file dialogs choose (an empty list: cancelled). */
  function answerFileDialog(paths) {
    dialogAnswer = paths;
  }

  /** Drops files on the main window at a position in physical pixels, as the desktop would. */
  function dropFiles(paths, position) {
    return host.handOut({ hand: "drop", paths, position });
  }

  return {
    server,
    get host() {
      return host;
    },
    browser,
    dataDir,
    open,
    close,
    crashAndRestartHost,
    answerFileDialog,
    dropFiles,
  };
}

export function artifactPath(name) {
  mkdirSync(paths.artifacts, { recursive: true });
  return join(paths.artifacts, name);
}

/**
 * One harness for a whole test file: started before its tests, closed after them (the host
 * must exit with 0). `ask(cmd, args)` is the host's answer to a call of the test's own.
 */
export function harnessForFile({ before, after, assert, hostEnv, hostWrapper, hostArgs }) {
  const shared = { harness: undefined };
  before(async () => {
    shared.harness = await startHarness({ hostEnv, hostWrapper, hostArgs });
  });
  after(async () => {
    const exit = await shared.harness?.close();
    if (exit) assert.equal(exit.code, 0, `the command host exited badly: ${shared.harness.host.stderr}`);
  });
  shared.ask = async (cmd, args = {}) => {
    const reply = await shared.harness.host.request({ cmd, args });
    assert.ok("ok" in reply, `${cmd} was refused: ${JSON.stringify(reply.error)}`);
    return reply.ok;
  };
  return shared;
}
