// The ways into notebooks in Chromium against a real command host: the "Open a panel" entries,
// the picker on a thought, the link-thought dialog, and filing a notebook in Knowledge from
// the context's notebooks list.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
const ids = {};

let seeded;
async function seedOnce() {
  ids.boat = (await ask("context_create", { input: { title: "Boat repairs" } })).id;
  ids.kites = (await ask("context_create", { input: { title: "Kite club" } })).id;
  const thought = async (body) =>
    (await ask("entry_add", { input: { context_id: ids.boat, kind: "thought", body, parent_id: null } })).id;
  ids.sand = await thought("Sand the hull before the rain");
  ids.cleats = await thought("Order new cleats for the foredeck");
  ids.hull = await ask("exploration_create", { thought_id: ids.sand });
  await ask("exploration_rename", { id: ids.hull, title: "Hull work" });
  ids.sails = await ask("exploration_create", {});
  await ask("exploration_rename", { id: ids.sails, title: "Sail loft" });
  await ask("context_switch", { to: ids.boat });
}

const panelId = (n) => `p_${n.toString(16).padStart(16, "0")}`;

/** Two panels, so the dock shows its group headers: the primary one and one for another context. */
function twoPanels() {
  const [primary, other] = [panelId(1), panelId(2)];
  return {
    v: 2,
    instances: {
      [primary]: { id: primary, type: "context", subject: null, state: {} },
      [other]: { id: other, type: "context", subject: { kind: "context", id: ids.kites }, state: {} },
    },
    roles: { primary, composer: primary },
    layout: null,
    closed: [],
    sidebar: { visible: true, width: 272 },
  };
}

async function openBoat() {
  await (seeded ??= seedOnce());
  const opened = await shared.harness.open("/index.html", {
    viewport: { width: 1700, height: 800 },
    storage: { "mor.workspace": JSON.stringify(twoPanels()) },
  });
  await opened.page.locator(`[data-entry="${ids.sand}"]`).waitFor();
  return opened;
}

const toastSaying = (page, text) => page.locator("[data-toast]", { hasText: text });

/** The saved workspace's panels of one type, once the page has saved it. */
async function savedPanels(page, type) {
  await page.waitForFunction(
    (t) => Object.values(JSON.parse(localStorage.getItem("mor.workspace") ?? "{}").instances ?? {}).some((p) => p.type === t),
    type,
  );
  return page.evaluate(
    (t) => Object.values(JSON.parse(localStorage.getItem("mor.workspace")).instances).filter((p) => p.type === t),
    type,
  );
}

async function thoughtMenu(page, entryId) {
  const row = page.locator(`[data-entry="${entryId}"]`);
  await row.hover();
  // The menu is built once its button is pointed at.
  const button = row.getByRole("button", { name: "Note actions" }).first();
  await button.hover();
  await row.locator('button[aria-label="Note actions"][aria-haspopup="menu"]').first().click();
  return row;
}

test("New notebook in the Open a panel menu makes a notebook and opens it", async () => {
  const { page, problems, context } = await openBoat();
  await page
    .locator(`.dv-tabs-and-actions-container:has([data-panel-tab="${panelId(1)}"]) .mor-group-action[aria-label="Open a panel"]`)
    .click();
  await page.getByRole("menuitem", { name: "Open a notebook…" }).waitFor();
  await page.getByRole("menuitem", { name: "New notebook" }).click();
  const [panel] = await savedPanels(page, "exploration");
  assert.equal(panel.subject.kind, "exploration");
  const made = await ask("exploration_get", { id: panel.subject.id });
  assert.equal(made.title, "Untitled notebook");
  await page.locator(`[data-notebook-view="${panel.subject.id}"]`).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
  await ask("exploration_delete", { id: panel.subject.id });
});

test("the picker on a thought shows its notebook as already linked and adds it to another", async () => {
  const { page, problems, context } = await openBoat();
  await thoughtMenu(page, ids.sand);
  await page.getByRole("menuitem", { name: "Add to notebook…" }).click();
  const dialog = page.getByRole("dialog", { name: "Add to notebook" });
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /Sand the hull before the rain/);
  const linked = dialog.getByRole("option", { name: /Hull work/ });
  await linked.waitFor();
  assert.match(await linked.textContent(), /Already linked/);
  assert.equal(await linked.getAttribute("aria-disabled"), "true");
  await linked.click({ force: true });
  assert.ok(await dialog.isVisible(), "an already linked notebook cannot be chosen");
  const other = dialog.getByRole("option", { name: /Sail loft/ });
  assert.match(await other.textContent(), /1 note · 0 thoughts · just now/);
  await page.screenshot({ path: artifactPath("notebook-picker.png") });
  await other.click();
  await dialog.waitFor({ state: "detached" });
  await toastSaying(page, "Added to “Sail loft”. The thought stays where it is.").waitFor();
  const detail = await ask("exploration_get", { id: ids.sails });
  assert.deepEqual(detail.thoughts.map((t) => t.id), [ids.sand]);
  // The row follows the change: its chip now counts two notebooks.
  await page.locator(`[data-entry="${ids.sand}"] [data-notebooks-chip]`, { hasText: "2 notebooks" }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("the link dialog searches from two characters and marks a linked thought at once", async () => {
  const { page, problems, context } = await openBoat();
  await thoughtMenu(page, ids.sand);
  await page.getByRole("menuitem", { name: "Open “Hull work”" }).click();
  const [panel] = await savedPanels(page, "exploration");
  assert.equal(panel.subject.id, ids.hull);
  await page.locator(`[data-notebook-view="${ids.hull}"]`).getByRole("button", { name: "Link a thought", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Link a thought" });
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /To “Hull work”\. The thought stays where it is; nothing is copied or moved\./);
  const field = dialog.getByRole("combobox", { name: "Search your thoughts…" });
  await field.fill("c");
  await dialog.getByText("Type at least two characters. Contexts in the Archive are not searched.").waitFor();
  assert.equal(await dialog.getByRole("option").count(), 0);
  await field.fill("cleats");
  const hit = dialog.getByRole("option", { name: /Order new cleats/ });
  await hit.waitFor();
  assert.match(await hit.textContent(), /thought · Boat repairs/);
  await hit.click();
  await dialog.getByRole("option", { name: /Order new cleats.*Linked/ }).waitFor();
  assert.equal(await hit.getAttribute("aria-disabled"), "true");
  const detail = await ask("exploration_get", { id: ids.hull });
  assert.deepEqual(detail.thoughts.map((t) => t.id).sort(), [ids.sand, ids.cleats].sort());
  await dialog.getByRole("button", { name: "Done" }).click();
  await dialog.waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await context.close();
});

test("a notebook is taken out of Knowledge and filed again from the context header's notebooks", async () => {
  const { page, problems, context } = await openBoat();
  const list = page.locator(`[data-context-header] [data-context-notebooks="${ids.boat}"]`);
  await list.getByRole("button", { name: /^Notebooks/ }).click();
  const row = list.locator(`[data-context-notebook="${ids.hull}"]`);
  await row.waitFor();
  assert.match(await row.textContent(), /In Knowledge/);
  await row.getByRole("button", { name: "Remove from Knowledge" }).click();
  await toastSaying(page, "“Hull work” is out of Knowledge. It stays with its contexts.").waitFor();
  await row.getByRole("button", { name: "Add to Knowledge" }).waitFor();
  assert.match(await row.textContent(), /Not in Knowledge/);
  await row.getByRole("button", { name: "Add to Knowledge" }).click();
  await toastSaying(page, "“Hull work” is in Knowledge.").waitFor();
  await row.getByRole("button", { name: "Remove from Knowledge" }).waitFor();
  assert.match(await row.textContent(), /In Knowledge/);
  await page.screenshot({ path: artifactPath("context-notebooks.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

test("the context header's menu opens the notebook picker", async () => {
  const { page, problems, context } = await openBoat();
  await page.locator("[data-context-header]").first().getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: "New notebook" }).waitFor();
  await page.getByRole("menuitem", { name: "Open a notebook…" }).click();
  const dialog = page.getByRole("dialog", { name: "Open a notebook" });
  await dialog.getByRole("option", { name: /Hull work/ }).click();
  await dialog.waitFor({ state: "detached" });
  const panels = await savedPanels(page, "exploration");
  assert.ok(panels.some((p) => p.subject.id === ids.hull));
  assert.deepEqual(problems, []);
  await context.close();
});
