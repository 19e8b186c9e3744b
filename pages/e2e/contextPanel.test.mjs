// The context panel's header in Chromium against a real command host: the title and "Next"
// saved as they are typed and back through the change feed, finishing, reopening and
// deleting with their toasts, and restoring an earlier version from the edit history.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

const header = (page) => page.locator("[data-context-header]");
const toastWith = (page, text) => page.locator("[data-toast]").filter({ hasText: text }).waitFor();
const stored = async (id) => ask("context_get", { id });

async function until(read, test, what) {
  for (let i = 0; i < 100; i++) {
    const value = await read();
    if (test(value)) return value;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`timed out waiting for ${what}`);
}

/** The main page with `id` active, once its header is drawn. */
async function openContext(id) {
  await ask("context_switch", { to: id });
  const opened = await shared.harness.open("/index.html");
  await opened.page
    .locator(`[data-context-header="${id}"]`)
    .waitFor()
    .catch(async (e) => {
      await opened.page.screenshot({ path: artifactPath("context-header-missing.png") });
      throw new Error(`${e.message}\n${opened.problems.join("\n")}`);
    });
  return opened;
}

async function pick(page, item) {
  await header(page).getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: item }).click();
}

test("a typed title is saved and comes back to the list; a line break pasted into Next is stored as a space", async () => {
  const { id } = await ask("context_create", { input: { title: "Greenhouse vents" } });
  const { page, problems, context } = await openContext(id);
  const title = page.getByRole("textbox", { name: "Context title" });
  await title.fill("Greenhouse vents and shutters");
  // Saved while typing, before the field is left.
  await until(() => stored(id), (c) => c.title === "Greenhouse vents and shutters", "the unsettled title save");
  await page.locator(`[data-context-row="${id}"]`).filter({ hasText: "Greenhouse vents and shutters" }).waitFor();
  await title.press("Enter");

  // A blank title is never sent: leaving it shows the stored one again.
  await title.fill("   ");
  await title.blur();
  assert.equal(await title.inputValue(), "Greenhouse vents and shutters");

  await pick(page, "Show details");
  const next = page.locator('[data-field="next_action"]');
  await next.focus();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData("text/plain", "oil the hinges\nthen the latch");
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.equal(await next.inputValue(), "oil the hinges then the latch");
  await next.press("Enter");
  await until(() => stored(id), (c) => c.next_action === "oil the hinges then the latch", "Next saved");
  await header(page).screenshot({ path: artifactPath("context-header-details.png") });

  // Each run of edits was closed when its field was left: the newest version is what is stored.
  const [current] = await ask("revision_list", { entity_type: "context", id });
  assert.equal(current.data.title, "Greenhouse vents and shutters");
  assert.equal(current.data.next_action, "oil the hinges then the latch");
  assert.deepEqual(problems, []);
  await context.close();
});

test("finishing, reopening and deleting a context tell the user, and deleting the active one leaves it", async () => {
  const { id } = await ask("context_create", { input: { title: "Pantry shelves" } });
  await ask("context_autosave", { id, patch: { next_action: "measure the wall" }, settle: true });
  const { page, problems, context } = await openContext(id);

  await pick(page, "Complete…");
  const finish = page.getByRole("dialog", { name: "Finish this context" });
  await finish.getByRole("textbox").fill("\n  Two shelves, level at last  \n");
  await page.screenshot({ path: artifactPath("context-finish-dialog.png") });
  await finish.getByRole("button", { name: "Complete" }).click();
  await toastWith(page, "Marked completed. Checkpoint saved. It is in Knowledge.");
  await header(page).locator("[data-finish-badge]").filter({ hasText: "Completed" }).waitFor();
  let c = await stored(id);
  assert.equal(c.finished, "completed");
  assert.equal(c.outcome, "Two shelves, level at last");

  await pick(page, "Reopen…");
  await page.getByRole("dialog", { name: "Reopen" }).getByRole("button", { name: "Reopen" }).click();
  await toastWith(page, "Reopened. It is back in your list.");
  await header(page).locator("[data-finish-badge]").waitFor({ state: "detached" });

  // An empty text empties the outcome.
  await pick(page, "Abandon…");
  await page.getByRole("dialog", { name: "Finish this context" }).getByRole("button", { name: "Abandon" }).click();
  await toastWith(page, "Marked abandoned. Checkpoint saved. It is in Knowledge.");
  c = await stored(id);
  assert.equal(c.finished, "abandoned");
  assert.equal(c.outcome, "");

  await pick(page, "Delete context…");
  const remove = page.getByRole("dialog", { name: "Delete this context?" });
  await remove.getByText("Pantry shelves").waitFor();
  await remove.getByRole("button", { name: "Delete" }).click();
  await toastWith(page, "Deleted. Restore it from Settings → Recently deleted.");
  await page.locator("[data-context-header]").waitFor({ state: "detached" });
  const env = await until(() => ask("settings_get"), (s) => (s.active_context_id ?? null) === null, "the active context cleared");
  assert.equal(env.active_context_id ?? null, null);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the edit history restores an earlier version, which comes back into the header", async () => {
  const { id } = await ask("context_create", { input: { title: "Bicycle wheel" } });
  await ask("context_autosave", { id, patch: { current_state: "spokes loose" }, settle: true });
  await ask("context_autosave", { id, patch: { current_state: "trued" }, settle: true });
  const { page, problems, context } = await openContext(id);
  await pick(page, "Edit history");
  const history = page.getByRole("dialog", { name: "Edit history" });
  await history.getByText("3 saved versions").waitFor();
  const restore = history.getByRole("button", { name: "Restore this version" });
  assert.equal(await restore.isDisabled(), true);
  await history.locator('[data-version="1"]').click();
  await history.getByText("spokes loose").waitFor();
  await page.screenshot({ path: artifactPath("context-edit-history.png") });
  await restore.click();
  await toastWith(page, "Restored. The version you replaced is still in this history.");
  await until(() => page.locator('[data-field="current_state"]').inputValue(), (v) => v === "spokes loose", "the restored State");
  assert.deepEqual(problems, []);
  await context.close();
});

test("the header shows where the context sits, and its details list sub-contexts and connections, one removed", async () => {
  const folder = await ask("folder_create", { input: { name: "Boatyard" } });
  const hull = await ask("context_create", { input: { title: "Hull repair", folder_id: folder.id } });
  const { id } = await ask("context_create", { input: { title: "Keel planks", parent_id: hull.id, folder_id: folder.id } });
  const sub = await ask("context_create", { input: { title: "Caulking", parent_id: id } });
  const sails = await ask("context_create", { input: { title: "Sail loft" } });
  const outgoing = await ask("link_add", { input: { from_type: "context", from_id: id, to_type: "context", to_id: sails.id, relation: "evolved_from" } });
  await ask("link_add", { input: { from_type: "context", from_id: hull.id, to_type: "context", to_id: id, relation: "evolved_from" } });
  const { page, problems, context } = await openContext(id);

  const identity = header(page).locator("[data-identity]");
  await identity.getByLabel("Folder: Boatyard").waitFor();
  await identity.getByRole("button", { name: "Hull repair" }).waitFor();
  assert.equal(await identity.getByRole("button", { name: "Hull repair" }).getAttribute("title"), "Part of Hull repair");

  await pick(page, /Show details/);
  const chips = header(page).locator("[data-connections]");
  await chips.getByRole("button", { name: "Caulking" }).waitFor();
  const linkChip = (linkId) => chips.locator(`[data-connection="${linkId}"]`);
  assert.match(await linkChip(outgoing.id).textContent(), /^Evolved fromSail loft/);
  assert.match(await chips.locator("[data-connection]").filter({ hasText: "Evolved into" }).textContent(), /Hull repair/);
  await header(page).screenshot({ path: artifactPath("context-header-connections.png") });

  await linkChip(outgoing.id).hover();
  await linkChip(outgoing.id).getByRole("button", { name: "Remove connection" }).click();
  await linkChip(outgoing.id).waitFor({ state: "detached" });
  const left = await ask("link_list_for_context", { context_id: id });
  assert.deepEqual(left.map((l) => l.link.relation), ["evolved_from"]);

  // Connect opens the one Connect dialog with this context as its subject.
  await pick(page, "Connect to…");
  const connect = page.getByRole("dialog", { name: "Connect" });
  await connect.getByText("Keel planks").first().waitFor();
  await page.keyboard.press("Escape");
  await connect.waitFor({ state: "detached" });

  // The parent's button goes to the parent.
  await identity.getByRole("button", { name: "Hull repair" }).click();
  await page.locator(`[data-context-header="${hull.id}"]`).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("the header's Attach files… attaches what the file dialog gives, with a toast", async () => {
  const { id } = await ask("context_create", { input: { title: "Greenhouse" } });
  const path = join(shared.harness.dataDir, "seed-list.txt");
  writeFileSync(path, "tomatoes, beans\n");
  const { page, problems, context } = await openContext(id);

  shared.harness.answerFileDialog([path]);
  await pick(page, "Attach files…");
  await toastWith(page, "Attached 1 file. Copied into your vault.");
  const head = await ask("context_head", { id });
  assert.deepEqual(head.references.map((r) => [r.kind, r.title]), [["attachment", "seed-list.txt"]]);
  assert.deepEqual(problems, []);
  await context.close();
});
