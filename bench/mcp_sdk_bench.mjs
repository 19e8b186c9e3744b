// A tool call end to end, the way an AI application makes it: the MCP SDK's
// client → a running mor-mcp → the local socket → the command host's vault,
// against a bare echo of a line over the same socket kind in the same run;
// with 1, 4 and 16 clients calling at once. The key store is the test
// keyring's (gnome-keyring), looked up on every call. Prints one JSON object.
// Run by hand: ai/testing/with_test_keyring.sh node bench/mcp_sdk_bench.mjs
//   (MOR_HOST_BIN and MOR_MCP_BIN default to build/bin)
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { createConnection, createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
process.env.MOR_HOST_BIN ??= join(root, "build/bin/moraine-host");
process.env.MOR_MCP_BIN ??= join(root, "build/bin/mor-mcp");
// The SDK is a test package of the pages: load it (and the rig that uses it) from there.
createRequire(join(root, "pages/package.json")).resolve("@modelcontextprotocol/sdk/client/index.js");
const { connect, registerClient, waitFor } = await import(pathToFileURL(join(root, "pages/mcp-relay/relayRig.mjs")));
const { CommandHost } = await import(pathToFileURL(join(root, "pages/e2e/commandHost.mjs")));
const { existsSync } = await import("node:fs");

function percentiles(micros) {
  const sorted = [...micros].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
  return { p50_us: at(50), p99_us: at(99), max_us: sorted[sorted.length - 1], calls: sorted.length };
}

async function timedCalls(clients, callsEach, once) {
  const micros = [];
  await Promise.all(
    Array.from({ length: clients }, async (_, i) => {
      for (let n = 0; n < callsEach; n++) {
        const start = process.hrtime.bigint();
        await once(i);
        micros.push(Number(process.hrtime.bigint() - start) / 1000);
      }
    }),
  );
  return percentiles(micros);
}

const dataDir = mkdtempSync(join(process.env.MOR_TEST_TMP ?? tmpdir(), "mcp-bench-"));
const host = await CommandHost.start({ binary: process.env.MOR_HOST_BIN, dataDir });
const made = await host.request({ cmd: "context_create", args: { input: { title: "Tide gauge" } } });
const { env } = await registerClient(host, dataDir, "Tide gauge reader", made.ok.id);
await waitFor(() => existsSync(env.MOR_MCP_PIPE), "the socket");

const echoPath = join(dataDir, "echo.sock");
const echo = createServer((socket) => socket.once("data", (line) => socket.end(line)));
await new Promise((ok) => echo.listen(echoPath, ok));
const line = `${JSON.stringify({ v: 1, client: env.MOR_MCP_CLIENT, nonce: "0".repeat(32), tool: "proposal_status", args: "{}", proof: "0".repeat(64) })}\n`;
const echoOnce = () =>
  new Promise((ok, fail) => {
    const socket = createConnection(echoPath, () => socket.write(line));
    socket.once("data", () => {
      socket.destroy();
      ok();
    });
    socket.once("error", fail);
  });

const report = {};
for (const clients of [1, 4, 16]) {
  const relays = await Promise.all(Array.from({ length: clients }, () => connect(env)));
  const call = (i) => relays[i].client.callTool({ name: "proposal_status", arguments: { id: "no-such-proposal" } });
  await timedCalls(clients, 5, call); // warm up
  report[`tool_call_${clients}`] = await timedCalls(clients, 200, call);
  report[`bare_echo_${clients}`] = await timedCalls(clients, 200, echoOnce);
  await Promise.all(relays.map(({ client }) => client.close()));
}
echo.close();
await host.stop();
rmSync(dataDir, { recursive: true, force: true });
console.log(JSON.stringify(report, null, 2));
