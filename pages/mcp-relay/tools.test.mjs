// The six reading and proposing tools called through mor-mcp by the MCP SDK's
// own client against a running command host, as an AI application calls them.
// Runs on the private bus and keyring of relay.test.mjs.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { CommandHost } from "../e2e/commandHost.mjs";
import { connect, registerClient } from "./relayRig.mjs";

const tmpRoot = process.env.MOR_TEST_TMP ?? "/tmp";

let dataDir;
let host;
let env;
let contextId;
let thoughtId;

before(async () => {
  mkdirSync(tmpRoot, { recursive: true });
  dataDir = mkdtempSync(join(tmpRoot, "mcp-tools-"));
  host = await CommandHost.start({ binary: process.env.MOR_HOST_BIN, dataDir });
  const made = await host.request({ cmd: "context_create", args: { input: { title: "Glacier walk" } } });
  assert.ok(made.ok, JSON.stringify(made));
  contextId = made.ok.id;
  const thought = await host.request({
    cmd: "entry_add",
    args: { input: { context_id: contextId, kind: "thought", body: "Crampons help on the blue ice." } },
  });
  assert.ok(thought.ok, JSON.stringify(thought));
  thoughtId = thought.ok.id;
  ({ env } = await registerClient(host, "Ridgeline", contextId));
});

after(async () => {
  await host?.stop();
  if (dataDir) rmSync(dataDir, { recursive: true, force: true });
});

/** One call's structured answer; fails the test when the call was refused. */
async function answer(client, name, args) {
  const reply = await client.callTool({ name, arguments: args });
  assert.equal(reply.isError, false, `${name}: ${reply.content[0].text}`);
  return reply.structuredContent;
}

test("an application reads, searches, proposes and asks after its proposal", async () => {
  const { client } = await connect(env);
  try {
    const listed = await answer(client, "list_contexts", {});
    assert.deepEqual(listed.contexts.map((c) => c.id), [contextId]);
    const read = await answer(client, "read_context", { id: contextId });
    assert.deepEqual(read.thoughts.map((t) => t.id), [thoughtId]);

    const found = await answer(client, "search", { query: "crampon blu" });
    assert.deepEqual(found.hits.map((h) => [h.type, h.id]), [["thought", thoughtId]]);
    assert.match(found.hits[0].snippet, /«Crampons»/);
    assert.deepEqual((await answer(client, "search", { query: "?!" })).hits, []);

    const knowledge = await answer(client, "search_knowledge", { query: "crampons" });
    assert.deepEqual(knowledge, { hits: [], semantic: false });
    assert.deepEqual(await answer(client, "list_notebooks", {}), { notebooks: [] });
    const unread = await client.callTool({ name: "read_notebook", arguments: { id: "no-such-notebook" } });
    assert.equal(unread.isError, true);
    assert.match(unread.content[0].text, /no notebook with this id is shared with this client/);

    const proposed = await answer(client, "propose_notes", {
      title: "Glacier kit",
      notes: [{ text: "Bring crampons for the blue ice.", sources: [thoughtId] }],
    });
    const status = await answer(client, "proposal_status", { id: proposed.proposal_id });
    assert.equal(status.id, proposed.proposal_id);
    assert.equal(status.title, "Glacier kit");
    assert.equal(status.sections.length, 1);
  } finally {
    await client.close();
  }
});
