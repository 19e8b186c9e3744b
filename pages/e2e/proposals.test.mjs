// Proposals from an AI app in Chromium against a real command host: the app is registered through
// the host's own commands and proposes through mor-mcp with the MCP SDK's client, as an AI app
// does. The proposal shows in the bell, in the sidebar's counts and in the header of every context
// it draws on; its panel marks it seen, arranges it, shows what the app wrote as inert text, saves
// it as a notebook that opens, and deletes another one from its confirmation.
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { connect, registerClient, setAi } from "../mcp-relay/relayRig.mjs";
import { artifactPath, paths } from "./harness.mjs";
import { harnessWithKeyring } from "./testKeyring.mjs";

const shared = harnessWithKeyring({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
const relay = process.env.MOR_MCP_BIN ?? join(dirname(paths.host), "mor-mcp");

let harbour;
let tides;
let mcpEnv;
let stoneThought;
let tideThought;

// The contexts and the registered app, made once, by the first test that needs them.
let made;
function ready() {
  made ??= (async () => {
    harbour = (await ask("context_create", { input: { title: "Harbour works" } })).id;
    tides = (await ask("context_create", { input: { title: "Tide tables" } })).id;
    stoneThought = (await ask("entry_add", { input: { context_id: harbour, kind: "thought", body: "The quay stones are loose." } })).id;
    tideThought = (await ask("entry_add", { input: { context_id: tides, kind: "fact", body: "Low tide is at dawn this week." } })).id;
    ({ env: mcpEnv } = await registerClient(shared.harness.host, "Gullwing", harbour));
    await setAi(shared.harness.host, tides, true);
  })();
  return made;
}

/** Proposes through mor-mcp, as the app would; resolves with the proposal's id. */
async function propose(args) {
  const { client, stderr } = await connect(mcpEnv, relay);
  try {
    const reply = await client.callTool({ name: "propose_notes", arguments: args });
    assert.equal(reply.isError, false, `${reply.content?.[0]?.text} ${stderr.join("")}`);
    return reply.structuredContent.proposal_id;
  } finally {
    await client.close();
  }
}

async function openMain() {
  await ask("context_switch", { to: harbour });
  const opened = await shared.harness.open("/index.html", { viewport: { width: 1400, height: 900 } });
  await opened.page.locator(`[data-context-header="${harbour}"]`).waitFor();
  return opened;
}

const bell = (page) => page.locator("[data-proposal-bell]");
const panelOf = (page, id) => page.locator(`[data-proposal-panel="${id}"]`);
const toastWith = (page, text) => page.locator("[data-toast]").filter({ hasText: text }).first().waitFor();

test("a proposal through mor-mcp shows in the bell, the sidebar and every context it draws on, and opening it takes it off the bell", async () => {
  await ready();
  const id = await propose({
    title: "Quay repairs",
    notes: [
      { id: "stones", title: "Stones", text: "Reset the loose stones.", sources: [stoneThought] },
      { title: "Timing", text: "Work at **low tide**.", sources: [tideThought] },
    ],
  });
  const { page, problems, context } = await openMain();
  await page.locator('[data-proposal-bell][aria-label="1 new proposal from AI apps"]').waitFor();
  assert.equal(await page.locator("[data-proposal-badge]").textContent(), "1");
  for (const c of [harbour, tides])
    assert.equal(await page.locator(`[data-context-row="${c}"] [data-proposal-count]`).textContent(), "1");

  const line = page.locator(`[data-context-proposals="${harbour}"]`);
  await line.getByRole("button", { name: /Proposals/ }).click();
  const row = line.locator(`[data-context-proposal="${id}"]`);
  assert.match(await row.textContent(), /Quay repairs.*New.*Gullwing · a notebook · 2 notes · also draws on Tide tables/);

  await bell(page).click();
  const entry = page.locator(`[data-proposal-notice="${id}"]`);
  assert.match(await entry.textContent(), /Gullwing · a notebook · 2 notes · from Harbour works and 1 more/);
  await page.screenshot({ path: artifactPath("proposal-bell.png") });
  await entry.click();
  const panel = panelOf(page, id);
  await panel.waitFor();
  await panel.getByText("2 of 2 notes will be saved").waitFor();
  assert.equal(await page.locator(`[data-panel-tab] >> text=Proposal: Quay repairs`).count(), 1);
  // Marked seen: 250 ms after the change the bell and the counts drop it.
  await page.locator('[data-proposal-bell][aria-label="Proposals from AI apps"]').waitFor();
  assert.equal(await page.locator("[data-proposal-count]").count(), 0);
  assert.equal(await line.locator("[data-proposals-new]").count(), 0);

  // Opened again from the context's line: the same panel is revealed, never a second one.
  await row.click();
  assert.equal(await page.locator("[data-proposal-panel]").count(), 1);
  await page.screenshot({ path: artifactPath("proposal-panel.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

test("what the app wrote is shown as inert text: no script runs, no remote image loads, no javascript link", async () => {
  await ready();
  const id = await propose({
    title: "Hostile notes",
    notes: [
      {
        title: "Markup",
        text: "<img src=x onerror=\"window.__pwned=1\">\n\n[run me](javascript:window.__pwned=2)\n\n![tracker](http://192.0.2.1/pixel.png)\n\n<script>window.__pwned=3</script>",
        sources: [stoneThought],
      },
    ],
  });
  const { page, problems, context } = await openMain();
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  await bell(page).click();
  await page.locator(`[data-proposal-notice="${id}"]`).click();
  const panel = panelOf(page, id);
  await panel.locator("[data-proposal-section]").waitFor();
  const section = panel.locator("[data-proposal-section]");
  assert.match(await section.textContent(), /<img src=x onerror=/, "raw HTML shows as its text");
  assert.equal(await section.locator("img").count(), 0, "no image element");
  assert.equal(await section.locator("script").count(), 0);
  assert.equal(await section.locator('a[href^="javascript:"]').count(), 0, "no javascript link");
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  assert.ok(!requests.some((u) => u.includes("192.0.2.1")), "the remote image was never asked for");
  assert.deepEqual(problems, []);
  await context.close();
});

test("a proposal is arranged, and deleted from its confirmation, which closes its panel", async () => {
  await ready();
  const id = await propose({
    title: "Slipway",
    notes: [
      { title: "Rails", text: "Grease the rails.", sources: [stoneThought] },
      { title: "Winch", text: "Service the winch.", sources: [stoneThought] },
    ],
  });
  const { page, problems, context } = await openMain();
  await bell(page).click();
  await page.locator(`[data-proposal-notice="${id}"]`).click();
  const panel = panelOf(page, id);
  await panel.locator("[data-proposal-section]").nth(1).waitFor();
  const before = await panel.locator("[data-proposal-section]").evaluateAll((s) => s.map((e) => e.dataset.proposalSection));
  await panel.locator("[data-proposal-section]").nth(1).getByRole("button", { name: "Put it beneath the note above" }).click();
  await panel.locator("[data-proposal-section]").nth(1).getByRole("button", { name: "Take it out of its parent", disabled: false }).waitFor();
  const view = await ask("ai_conversion_get", { id });
  assert.deepEqual(view.sections.map((s) => [s.id, s.parent_id]), [[before[0], null], [before[1], before[0]]]);

  await panel.getByRole("button", { name: "Delete proposal" }).click();
  await panel.getByText("Delete this proposal? Its notes are not saved anywhere.").waitFor();
  await panel.getByRole("button", { name: "Delete proposal" }).click();
  await toastWith(page, "Proposal deleted. Notebooks already made, and your contexts, are untouched.");
  await panel.waitFor({ state: "detached" });
  const listed = await ask("proposal_list", { context_id: harbour, include_archived: true });
  assert.equal(listed.find((p) => p.id === id).status, "discarded");
  assert.deepEqual(problems, []);
  await context.close();
});

test("saving a proposal makes a notebook that opens from the panel", async () => {
  await ready();
  const id = await propose({ title: "Mooring plan", notes: [{ title: "Buoys", text: "Check the buoys.", sources: [tideThought] }] });
  const { page, problems, context } = await openMain();
  await bell(page).click();
  await page.locator(`[data-proposal-notice="${id}"]`).click();
  const panel = panelOf(page, id);
  await panel.getByRole("button", { name: "Save as notebook" }).click();
  await toastWith(page, "Saved as a notebook. It is under the Notebooks of its contexts");
  await panel.getByText("Saved as a notebook", { exact: true }).waitFor();
  const saved = (await ask("proposal_list", { context_id: tides, include_archived: true })).find((p) => p.id === id);
  assert.equal(saved.status, "applied");
  assert.ok(saved.notebook_id);
  await panel.getByRole("button", { name: "Open the notebook" }).click();
  await page.locator(`[data-panel-type="exploration"] [data-notebook-view="${saved.notebook_id}"]`).waitFor();
  const notebook = await ask("exploration_get", { id: saved.notebook_id });
  assert.deepEqual(notebook.notes.map((n) => [n.title, n.body]), [["Buoys", "Check the buoys."]]);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the Knowledge home lists a waiting proposal with its status, and opens it in its panel", async () => {
  await ready();
  const id = await propose({ title: "Dredging", notes: [{ title: "Silt", text: "Dredge the silt in spring.", sources: [stoneThought] }] });
  const { page, problems, context } = await openMain();
  await page.locator('[data-view-button="knowledge"]').click();
  const row = page.locator(`[data-knowledge-conversion="${id}"]`);
  await row.waitFor();
  assert.equal(await row.textContent(), "Dredgingproposed by GullwingDraft ready for review");
  await row.click();
  await panelOf(page, id).locator("[data-proposal-section]").waitFor();
  await page.locator(`[data-context-header="${harbour}"]`).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});
