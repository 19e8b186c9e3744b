// One call through mor-mcp to the real desktop program under Xvfb, and a
// second program on the same data folder (its single-instance guard off, as
// under MOR_DATA_DIR) that says once that it cannot listen while the first
// keeps answering. Runs on the private bus and keyring of relay.test.mjs.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { CommandHost } from "../e2e/commandHost.mjs";
import { connect, registerClient, waitFor } from "./relayRig.mjs";

const moraineBinary = process.env.MOR_MORAINE_BIN;
const tmpRoot = process.env.MOR_TEST_TMP ?? "/tmp";
const notRunning = "Moraine is not running. Open it, then try again.";

/** Xvfb on a display it picks itself. */
async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = await new Promise((ok, fail) => {
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) ok(`:${text.trim()}`);
    });
    xvfb.once("exit", () => fail(new Error("Xvfb did not start")));
  });
  return { xvfb, display };
}

function startMoraine(dataDir, display) {
  const child = spawn(moraineBinary, ["--hidden"], {
    env: {
      ...process.env,
      MOR_DATA_DIR: dataDir,
      DISPLAY: display,
      GDK_BACKEND: "x11",
      NO_AT_BRIDGE: "1",
      WEBKIT_DISABLE_DMABUF_RENDERER: "1",
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  const run = { child, stderr: "" };
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (text) => (run.stderr += text));
  return run;
}

async function stop(run) {
  if (!run || run.child.exitCode !== null || run.child.signalCode !== null) return;
  const exited = new Promise((ok) => run.child.once("exit", ok));
  run.child.kill("SIGTERM");
  const timer = setTimeout(() => run.child.kill("SIGKILL"), 5000);
  await exited;
  clearTimeout(timer);
}

let dataDir;
let desktop;
let first;
let second;
let env;

before(async () => {
  mkdirSync(tmpRoot, { recursive: true });
  dataDir = mkdtempSync(join(tmpRoot, "mcp-moraine-"));
  // The vault, a context and its thought, made by the command host before the program opens them.
  const host = await CommandHost.start({ binary: process.env.MOR_HOST_BIN, dataDir });
  const made = await host.request({ cmd: "context_create", args: { input: { title: "Harbour log" } } });
  assert.ok(made.ok, JSON.stringify(made));
  ({ env } = await registerClient(host, "Lantern", made.ok.id));
  await host.stop();
  desktop = await startXvfb();
});

after(async () => {
  await stop(second);
  await stop(first);
  desktop?.xvfb.kill("SIGTERM");
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

async function callStatus() {
  const { client } = await connect(env);
  try {
    return await client.callTool({ name: "proposal_status", arguments: { id: "no-such-proposal" } });
  } finally {
    await client.close();
  }
}

test("a call reaches the running program, and a second program on the folder runs without the socket", async () => {
  first = startMoraine(dataDir, desktop.display);
  // The host's socket is left behind until the program's listener replaces it.
  let answer;
  const until = Date.now() + 60000;
  do {
    answer = await callStatus();
    if (answer.content[0].text !== notRunning) break;
    await new Promise((ok) => setTimeout(ok, 200));
  } while (Date.now() < until);
  assert.equal(answer.isError, true);
  assert.match(answer.content[0].text, /^not found: /, first.stderr);

  second = startMoraine(dataDir, desktop.display);
  await waitFor(() => second.stderr.includes("[moraine] MCP cannot listen on "), "the second program's line", 60000);
  await new Promise((ok) => setTimeout(ok, 500));
  assert.equal(second.stderr.split("[moraine] MCP cannot listen on ").length - 1, 1, second.stderr);
  assert.match(second.stderr, /MCP cannot listen on \S+\.sock: another Moraine is listening there\n/);
  assert.doesNotMatch(first.stderr, /MCP cannot listen/);
  assert.match((await callStatus()).content[0].text, /^not found: /);
});
