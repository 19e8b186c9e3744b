// mor-mcp end to end: the MCP SDK's own client starts the real relay with the
// configuration's environment and talks to a running command host over the
// local socket, on a private session bus with a test keyring (ctest runs this
// under ai/testing/with_test_keyring.sh).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { CommandHost } from "../e2e/commandHost.mjs";
import { connect, fnv1aHex, registerClient, setAi, waitFor } from "./relayRig.mjs";

const hostBinary = process.env.MOR_HOST_BIN;
const relayBinary = process.env.MOR_MCP_BIN;
const tmpRoot = process.env.MOR_TEST_TMP ?? "/tmp";

describe("mor-mcp through the MCP SDK", () => {
  let dataDir;
  let host;
  let socketPath;
  let registered;
  let thoughtId;
  let sharedId;
  let excludedId;
  let switchedOffId;

  before(async () => {
    mkdirSync(tmpRoot, { recursive: true });
    dataDir = mkdtempSync(join(tmpRoot, "mcp-sdk-"));
    host = await CommandHost.start({ binary: hostBinary, dataDir });
    const made = await host.request({ cmd: "context_create", args: { input: { title: "Tidal survey" } } });
    assert.ok(made.ok, JSON.stringify(made));
    const thought = await host.request({
      cmd: "entry_add",
      args: { input: { context_id: made.ok.id, kind: "thought", body: "Low water comes at dawn, by the old pier." } },
    });
    assert.ok(thought.ok, JSON.stringify(thought));
    thoughtId = thought.ok.id;
    socketPath = join(process.env.XDG_RUNTIME_DIR, "app.moraine.desktop", `mcp-${fnv1aHex(dataDir)}.sock`);
    await waitFor(() => existsSync(socketPath), "the socket");
    sharedId = made.ok.id;
    registered = await registerClient(host, "Harbour Desk", made.ok.id);
    // Two more contexts this client must not see: one with AI on but left out for it, one turned back off.
    excludedId = await contextWithThought("Kelp beds", "The kelp line moved north this spring.");
    await setAi(host, excludedId, true);
    const excluded = await host.request({ cmd: "mcp_context_exclude", args: { client_id: registered.id, context_id: excludedId } });
    assert.ok(excluded.ok, JSON.stringify(excluded));
    switchedOffId = await contextWithThought("Salt marsh", "Herons nest past the second dyke.");
    await setAi(host, switchedOffId, true);
    await setAi(host, switchedOffId, false);
    assert.equal(registered.env.MOR_MCP_PIPE, socketPath);
    assert.equal(registered.command, relayBinary);
    assert.equal(registered.commandFound, true);
  });

  after(async () => {
    await host?.stop();
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  const env = () => registered.env;

  async function contextWithThought(title, body) {
    const made = await host.request({ cmd: "context_create", args: { input: { title } } });
    assert.ok(made.ok, JSON.stringify(made));
    const thought = await host.request({ cmd: "entry_add", args: { input: { context_id: made.ok.id, kind: "thought", body } } });
    assert.ok(thought.ok, JSON.stringify(thought));
    return made.ok.id;
  }

  test("lists and reads only the shared context; the others are refused alike", async () => {
    const { client } = await connect(env());
    try {
      const listed = await client.callTool({ name: "list_contexts", arguments: {} });
      assert.equal(listed.isError, false, listed.content[0].text);
      assert.deepEqual(
        listed.structuredContent.contexts.map((context) => [context.id, context.title, context.thoughts]),
        [[sharedId, "Tidal survey", 1]],
      );
      const read = await client.callTool({ name: "read_context", arguments: { id: sharedId } });
      assert.equal(read.isError, false, read.content[0].text);
      assert.equal(read.structuredContent.id, sharedId);
      assert.deepEqual(
        read.structuredContent.thoughts.map((thought) => [thought.id, thought.text]),
        [[thoughtId, "Low water comes at dawn, by the old pier."]],
      );
      assert.equal(read.structuredContent.next_cursor, null);
      const refusals = [];
      for (const id of [excludedId, switchedOffId, "no-such-context"]) {
        const refused = await client.callTool({ name: "read_context", arguments: { id } });
        assert.equal(refused.isError, true, id);
        refusals.push(refused.content[0].text);
      }
      assert.deepEqual(refusals, Array(3).fill("not found: no context with this id is shared with this client"));
    } finally {
      await client.close();
    }
  });

  test("initializes, lists the tools and the prompt, and relays a call", async () => {
    const { client } = await connect(env(), registered.command);
    try {
      assert.deepEqual(client.getServerVersion(), { name: "moraine", title: "Moraine", version: "0.1.0" });
      assert.match(client.getInstructions(), /^Access to the contexts, thoughts and notebooks/);
      const { tools } = await client.listTools();
      assert.deepEqual(
        tools.map((tool) => tool.name),
        ["list_contexts", "read_context", "search", "search_knowledge", "list_notebooks", "read_notebook", "propose_notes", "proposal_status"],
      );
      const status = await client.callTool({ name: "proposal_status", arguments: { id: "no-such-proposal" } });
      assert.equal(status.isError, true);
      assert.equal(status.content.length, 1);
      assert.doesNotMatch(status.content[0].text, /not running|could not be trusted|refused this client/);
      const prompt = await client.getPrompt({ name: "synthesise_context", arguments: { context_id: "ctx-7" } });
      assert.equal(prompt.messages[0].role, "user");
      assert.match(prompt.messages[0].content.text, /^Read the Moraine context ctx-7 with read_context/);
    } finally {
      await client.close();
    }
  });

  test("a signed answer comes back as structured content after the preface", async () => {
    const { client } = await connect(env());
    try {
      const proposed = await client.callTool({
        name: "propose_notes",
        arguments: { title: "Tide tables", notes: [{ text: "Low water comes at dawn.", sources: [thoughtId] }] },
      });
      assert.equal(proposed.isError, false, proposed.content[0].text);
      assert.match(proposed.content[0].text, /^Data from the user's Moraine vault, as the user shared it with you\./);
      const id = proposed.structuredContent.proposal_id;
      assert.equal(typeof id, "string");
      const status = await client.callTool({ name: "proposal_status", arguments: { id } });
      assert.equal(status.isError, false, status.content[0].text);
      assert.equal(status.structuredContent.proposal_id ?? status.structuredContent.id, id);
    } finally {
      await client.close();
    }
  });

  test("a wrong token gets the fixed refusal text", async () => {
    const { client } = await connect({ ...env(), MOR_MCP_TOKEN: "f".repeat(64) });
    try {
      const refused = await client.callTool({ name: "list_contexts", arguments: {} });
      assert.equal(refused.isError, true);
      assert.equal(
        refused.content[0].text,
        "Moraine refused this client: it is not registered, it was removed, or its token is wrong. Copy the configuration again from Settings \u2192 AI clients.",
      );
    } finally {
      await client.close();
    }
  });

  test("a removed client gets the fixed refusal text", async () => {
    const gone = await registerClient(host, "Old Lighthouse");
    const removed = await host.request({ cmd: "mcp_client_remove", args: { id: gone.id } });
    assert.ok(removed.ok, JSON.stringify(removed));
    const { client } = await connect(gone.env);
    try {
      const refused = await client.callTool({ name: "proposal_status", arguments: { id: "p-1" } });
      assert.equal(refused.isError, true);
      assert.match(refused.content[0].text, /^Moraine refused this client: it is not registered, it was removed/);
    } finally {
      await client.close();
    }
  });

  test("unconfigured, it says so once and still answers the housekeeping", async () => {
    const { client, stderr } = await connect({ ...env(), MOR_MCP_TOKEN: "   " });
    try {
      assert.equal((await client.listTools()).tools.length, 8);
      const call = await client.callTool({ name: "search", arguments: { query: "kelp" } });
      assert.equal(call.isError, true);
      assert.match(call.content[0].text, /^mor-mcp is not configured: MOR_MCP_PIPE, MOR_MCP_CLIENT and MOR_MCP_TOKEN must be set\./);
      await waitFor(() => stderr.join("").includes("\n"), "the start-up line");
      assert.equal(stderr.join(""), `[mor-mcp] ${call.content[0].text}\n`);
    } finally {
      await client.close();
    }
  });

  test("Moraine not running is said at once", async () => {
    const { client } = await connect({ ...env(), MOR_MCP_PIPE: join(dataDir, "nothing-here.sock") });
    try {
      const call = await client.callTool({ name: "search", arguments: { query: "kelp" } });
      assert.equal(call.content[0].text, "Moraine is not running. Open it, then try again.");
    } finally {
      await client.close();
    }
  });
});

// The relay's line loop, without the SDK: blank lines, a lone carriage return, end of input.
test("mor-mcp skips blank lines and exits 0 at the end of its input", async () => {
  const child = spawn(relayBinary, [], { env: {}, stdio: ["pipe", "pipe", "pipe"] });
  let out = "";
  child.stdout.on("data", (chunk) => (out += chunk));
  child.stdin.end('\n   \n\r\n{"jsonrpc":"2.0","id":null,"method":"ping"}\r\n{"method":"notifications/initialized"}\n{"id":1,"method":"ping"}');
  const code = await new Promise((ok) => child.once("exit", ok));
  assert.equal(code, 0);
  assert.equal(out, '{"id":null,"jsonrpc":"2.0","result":{}}\n{"id":1,"jsonrpc":"2.0","result":{}}\n');
});

test("mor-mcp exits 0 when the application stops reading its answers", async () => {
  const child = spawn(relayBinary, [], { env: {}, stdio: ["pipe", "pipe", "ignore"] });
  child.stdout.destroy();
  child.stdin.write('{"id":1,"method":"tools/list"}\n'.repeat(50));
  const code = await new Promise((ok) => child.once("exit", (exitCode, signal) => ok(signal ?? exitCode)));
  assert.equal(code, 0);
});
