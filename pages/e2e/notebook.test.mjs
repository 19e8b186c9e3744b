// The notebook panel in Chromium against a real command host, tried as a new user would: making
// a notebook, naming it, writing notes that survive a reload, two pages on one note, moving
// notes with the keyboard, deleting a note with notes inside and the editor's Markdown keys.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
// Wide enough that a notebook panel beside the first one shows its tree.
const kViewport = { width: 1800, height: 900 };

/** One value from the host's vault, read as the tests' own check. */
function vaultValue(sql) {
  const db = join(shared.harness.dataDir, "vault", "moraine.db");
  return execFileSync("sqlite3", ["-cmd", ".timeout 5000", db, sql], { encoding: "utf8" }).trim();
}

const panelId = (n) => `p_${n.toString(16).padStart(16, "0")}`;

/** A saved workspace holding an empty primary panel and a panel for the subject. */
function workspaceWith(subject, state = {}) {
  const primary = panelId(1);
  const second = panelId(2);
  const type = subject.kind === "exploration" ? "exploration" : "context";
  return JSON.stringify({
    v: 2,
    instances: {
      [primary]: { id: primary, type: "context", subject: null, state: {} },
      [second]: { id: second, type, subject, state },
    },
    roles: { primary, composer: primary },
    layout: null,
    closed: [],
    sidebar: { visible: true, width: 272 },
  });
}

async function openMain(options = {}) {
  const opened = await shared.harness.open("/index.html", { viewport: kViewport, ...options });
  await opened.page.locator('nav[aria-label="Primary"]').waitFor();
  return opened;
}

/** A page showing the notebook's panel, its view drawn. */
async function openNotebookPage(notebookId, state) {
  const opened = await openMain({ storage: { "mor.workspace": workspaceWith({ kind: "exploration", id: notebookId }, state) } });
  opened.view = opened.page.locator(`[data-notebook-view="${notebookId}"]`);
  await opened.view.waitFor();
  return opened;
}

async function notebookWithNotes(title, notes) {
  const id = await ask("exploration_create", { thought_id: null });
  await ask("exploration_rename", { id, title });
  const first = (await ask("exploration_get", { id })).notes[0];
  const ids = {};
  for (const [i, [noteTitle, parent]] of notes.entries()) {
    const note =
      i === 0
        ? await ask("exploration_note_save", { id: first.id, patch: { title: noteTitle }, settle: true })
        : await ask("exploration_note_add", { exploration_id: id, parent_id: parent ? ids[parent] : null, title: noteTitle });
    ids[noteTitle] = note.id;
  }
  return { id, ids };
}

const treeTitles = (view) => view.locator('[role="tree"] [data-note-title]').allTextContents();

test("a notebook made from Open a panel is named, written in and keeps its text after a reload", async () => {
  const contextId = (await ask("context_create", { input: { title: "Allotment" } })).id;
  const { page, problems, context } = await openMain({
    storage: { "mor.workspace": workspaceWith({ kind: "context", id: contextId }) },
  });
  await page
    .locator(`.dv-tabs-and-actions-container:has([data-panel-tab="${panelId(2)}"]) .mor-group-action[aria-label="Open a panel"]`)
    .click();
  await page.getByRole("menuitem", { name: "New notebook" }).click();
  const view = page.locator("[data-notebook-view]");
  await view.waitFor();
  const notebookId = await view.getAttribute("data-notebook-view");

  const title = view.getByRole("textbox", { name: "Notebook title" });
  await page.waitForFunction((el) => el === document.activeElement && el.selectionEnd > 0, await title.elementHandle());
  await page.keyboard.type("Kitchen garden");
  await page.keyboard.press("Enter");
  await page.waitForFunction(
    async (id) => (await window.__morBridge.invoke("exploration_get", { id })).title === "Kitchen garden",
    notebookId,
  );
  await page.locator("[data-panel-tab] .mor-tab-title", { hasText: "Kitchen garden" }).waitFor();

  const editor = view.getByRole("textbox", { name: "Note text" });
  await editor.click();
  await page.keyboard.type("Beans by the fence\n- water at dusk");
  await view.getByRole("textbox", { name: "Note title" }).click();
  await view.locator("[data-save-state]", { hasText: "Saved" }).waitFor();
  const noteId = await editor.getAttribute("data-note-editor");
  const stored = "Beans by the fence\n- water at dusk";
  await page.waitForFunction(
    async ([id, body]) => (await window.__morBridge.invoke("exploration_note_get", { id })).body === body,
    [noteId, stored],
  );
  // Leaving the note settled it: its latest revision holds the text.
  const latest = vaultValue(
    `SELECT body FROM exploration_note_revisions WHERE note_id = '${noteId}' ORDER BY created_at DESC, rowid DESC LIMIT 1`,
  );
  assert.equal(latest, stored);

  await page.reload();
  await page.locator(`[data-notebook-view="${notebookId}"]`).waitFor();
  assert.equal(await page.getByRole("textbox", { name: "Note text" }).inputValue(), stored);
  assert.equal(await page.getByRole("textbox", { name: "Notebook title" }).inputValue(), "Kitchen garden");
  await page.screenshot({ path: artifactPath("notebook-written.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

test("a page whose note is saved elsewhere while it types meets the conflict bar, and Keep mine wins", async () => {
  const { id, ids } = await notebookWithNotes("Shared shed", [["Tools"]]);
  const first = await openNotebookPage(id);
  const second = await openNotebookPage(id);
  const area = (opened) => opened.view.getByRole("textbox", { name: "Note text" });

  // The second page types; before its autosave goes (600 ms), another writer saves the note.
  // Straight to the program, so the race is not lost on a busy machine.
  await area(second).fill("saw from the second page");
  await ask("exploration_note_save", { id: ids.Tools, patch: { body: "hammer from elsewhere" }, settle: true });
  const bar = second.view.locator("[data-conflict-bar]");
  await bar.waitFor();
  assert.match(await bar.textContent(), /This note was changed elsewhere while you were writing\. Nothing was overwritten\./);
  assert.equal(await area(second).inputValue(), "saw from the second page");

  await bar.getByRole("button", { name: "Keep mine" }).click();
  await bar.waitFor({ state: "detached" });
  const noteId = await area(second).getAttribute("data-note-editor");
  await second.page.waitForFunction(
    async (nid) => (await window.__morBridge.invoke("exploration_note_get", { id: nid })).body === "saw from the second page",
    noteId,
  );
  // The first page follows the change once it arrives.
  await first.page.waitForFunction(
    (el) => el.value === "saw from the second page",
    await area(first).elementHandle(),
  );
  assert.deepEqual([...first.problems, ...second.problems], []);
  await first.context.close();
  await second.context.close();
});

test("Alt+arrows reorder the tree and the order survives a reload", async () => {
  const { id } = await notebookWithNotes("Seed trays", [["Tomatoes"], ["Peppers"], ["Basil"]]);
  const { page, view, problems, context } = await openNotebookPage(id);
  assert.deepEqual(await treeTitles(view), ["Tomatoes", "Peppers", "Basil"]);

  await view.locator('[role="tree"] [data-note-title]', { hasText: "Basil" }).click();
  await page.keyboard.press("Alt+ArrowUp");
  await page.waitForFunction(
    () => [...document.querySelectorAll('[role="tree"] [data-note-title]')].map((b) => b.textContent).join() === "Tomatoes,Basil,Peppers",
  );
  // The moved row keeps the keyboard: it goes inside the note above, then back out.
  await page.waitForFunction(() => document.activeElement?.textContent === "Basil");
  await page.keyboard.press("Alt+ArrowRight");
  await view.locator('[role="treeitem"][aria-level="2"]', { hasText: "Basil" }).waitFor();
  await page.keyboard.press("Alt+ArrowLeft");
  await view.locator('[role="treeitem"][aria-level="1"]', { hasText: "Basil" }).waitFor();
  await page.keyboard.press("Alt+ArrowDown");
  await page.waitForFunction(
    () => [...document.querySelectorAll('[role="tree"] [data-note-title]')].map((b) => b.textContent).join() === "Tomatoes,Peppers,Basil",
  );
  // Each move is stored before the next press: the moved row has the keyboard again once redrawn.
  await page.waitForFunction(() => document.activeElement?.textContent === "Basil");
  await page.keyboard.press("Alt+ArrowUp");
  await page.waitForFunction(
    () => [...document.querySelectorAll('[role="tree"] [data-note-title]')].map((b) => b.textContent).join() === "Tomatoes,Basil,Peppers",
  );
  await page.waitForFunction(() => document.activeElement?.textContent === "Basil");
  await page.keyboard.press("Alt+ArrowUp");
  await page.waitForFunction(
    () => [...document.querySelectorAll('[role="tree"] [data-note-title]')].map((b) => b.textContent).join() === "Basil,Tomatoes,Peppers",
  );

  await page.reload();
  await page.locator(`[data-notebook-view="${id}"]`).waitFor();
  assert.deepEqual(await treeTitles(page.locator(`[data-notebook-view="${id}"]`)), ["Basil", "Tomatoes", "Peppers"]);
  assert.deepEqual(problems, []);
  await context.close();
});

test("deleting a note with notes inside asks with its title and lifts them into its place", async () => {
  const { id, ids } = await notebookWithNotes("Orchard", [["Apples"], ["Pruning", "Apples"], ["Grafting", "Apples"], ["Pears"]]);
  const { page, view, problems, context } = await openNotebookPage(id, { note: ids.Apples });
  await view.getByRole("button", { name: "Note menu" }).click();
  await page.getByRole("menuitem", { name: "Delete note…" }).click();
  const dialog = page.getByRole("dialog", { name: "Delete this note?" });
  await dialog.waitFor();
  assert.equal(
    await dialog.locator("[data-delete-text]").textContent(),
    "“Apples” can be restored from Recently deleted. The 2 notes inside it move up into its place.",
  );
  await dialog.getByRole("button", { name: "Delete" }).click();
  await page.waitForFunction(
    () => [...document.querySelectorAll('[role="tree"] [data-note-title]')].map((b) => b.textContent).join() === "Pruning,Grafting,Pears",
  );
  assert.equal(await view.locator('[role="treeitem"][aria-level="2"]').count(), 0);
  const stored = (await ask("exploration_get", { id })).notes;
  assert.deepEqual(
    stored.map((n) => [n.title, n.parent_id]),
    [
      ["Pruning", null],
      ["Grafting", null],
      ["Pears", null],
    ],
  );
  // An empty note goes without a question.
  await view.getByRole("button", { name: "New note", exact: true }).last().click();
  await view.locator('[role="tree"] [data-note-title]', { hasText: "Untitled" }).waitFor();
  await view.getByRole("button", { name: "Note menu" }).click();
  await page.getByRole("menuitem", { name: "Delete note…" }).click();
  await view.locator('[role="tree"] [data-note-title]', { hasText: "Untitled" }).waitFor({ state: "detached" });
  assert.equal(await page.getByRole("dialog").count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test("Ctrl+B wraps the selection in bold and Ctrl+Z gives the text back", async () => {
  const { id } = await notebookWithNotes("Pantry", [["Jars"]]);
  const { page, view, problems, context } = await openNotebookPage(id);
  const area = view.getByRole("textbox", { name: "Note text" });
  await area.click();
  await page.keyboard.type("label the jam");
  await area.evaluate((el) => el.setSelectionRange(10, 13));
  await page.keyboard.press("Control+b");
  assert.equal(await area.inputValue(), "label the **jam**");
  assert.deepEqual(await area.evaluate((el) => [el.selectionStart, el.selectionEnd]), [12, 15]);
  await page.keyboard.press("Control+z");
  assert.equal(await area.inputValue(), "label the jam");
  // Enter goes on with a list.
  await area.evaluate((el) => el.setSelectionRange(el.value.length, el.value.length));
  await page.keyboard.press("Control+Enter");
  assert.equal(await area.inputValue(), "- [ ] label the jam");
  await page.keyboard.press("Enter");
  assert.equal(await area.inputValue(), "- [ ] label the jam\n- [ ] ");
  assert.deepEqual(problems, []);
  await context.close();
});

test("read mode renders the note's Markdown, with raw HTML as text", async () => {
  const { id, ids } = await notebookWithNotes("Field notes", [["Rain"]]);
  await ask("exploration_note_save", {
    id: ids.Rain,
    patch: { body: "# Rain gauge\n\n- **12 mm** overnight\n- [x] emptied\n\n<b>not bold</b>" },
    settle: true,
  });
  const { page, view, problems, context } = await openNotebookPage(id, { mode: "read" });
  const reader = view.locator("[data-note-reader]");
  await reader.locator("h1", { hasText: "Rain gauge" }).waitFor();
  assert.equal(await reader.locator("strong", { hasText: "12 mm" }).count(), 1);
  assert.equal(await reader.locator("b").count(), 0);
  assert.match(await reader.textContent(), /<b>not bold<\/b>/);
  // Read as a page: the heading stands out from the text under it.
  const size = (selector) => reader.locator(selector).first().evaluate((e) => parseFloat(getComputedStyle(e).fontSize));
  assert.ok((await size("h1")) > (await size("li")) + 4);
  await page.screenshot({ path: artifactPath("notebook-read.png") });
  await reader.dblclick();
  await view.getByRole("textbox", { name: "Note text" }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("in a narrow notebook panel the linked thoughts' label stays on one line and the first thought gives way", async () => {
  const contextId = (await ask("context_create", { input: { title: "Seed library" } })).id;
  const body = "Swap the runner bean seeds with the neighbours before the frost comes in";
  const thought = (await ask("entry_add", { input: { context_id: contextId, kind: "thought", body, parent_id: null } })).id;
  const id = await ask("exploration_create", { thought_id: thought });
  const opened = await shared.harness.open("/index.html", {
    viewport: { width: 900, height: 700 },
    storage: { "mor.workspace": workspaceWith({ kind: "exploration", id }) },
  });
  const { page, problems, context } = opened;
  const section = page.locator(`[data-notebook-view="${id}"] [data-linked-thoughts]`);
  const label = section.getByText("Linked thoughts", { exact: true });
  await label.waitFor();
  const lineHeight = await label.evaluate((e) => parseFloat(getComputedStyle(e).lineHeight));
  assert.ok((await label.boundingBox()).height < lineHeight * 1.5, "the label is drawn on one line");
  const first = section.getByText(body);
  assert.ok(await first.evaluate((e) => e.scrollWidth > e.clientWidth), "the first thought is cut short instead");
  assert.deepEqual(problems, []);
  await context.close();
});

test("deleting the notebook asks first, saves what is typed, closes its panel and says how to restore it", async () => {
  const { id, ids } = await notebookWithNotes("Old plots", [["Plot A"], ["Plot B"]]);
  const { page, view, problems, context } = await openNotebookPage(id, { note: ids["Plot A"] });
  await view.getByRole("textbox", { name: "Note text" }).fill("last words");
  await view.getByRole("button", { name: "Notebook actions" }).click();
  await page.getByRole("menuitem", { name: "Delete this notebook…" }).click();
  const dialog = page.getByRole("dialog", { name: "Delete this notebook?" });
  await dialog.waitFor();
  assert.equal(
    await dialog.locator("[data-delete-text]").textContent(),
    "Linked thoughts stay exactly as they are. The notebook, its 2 notes and its links can be restored from Recently deleted.",
  );
  await dialog.getByRole("button", { name: "Delete" }).click();
  await page
    .locator("[data-toast]", { hasText: "Notebook deleted. Linked thoughts are unchanged; restore it from Recently deleted." })
    .waitFor();
  await view.waitFor({ state: "detached" });
  const detail = await ask("exploration_get", { id });
  assert.equal(detail.deleted, true);
  assert.equal(detail.notes.find((n) => n.id === ids["Plot A"]).body, "last words");
  assert.deepEqual(problems, []);
  await context.close();
});
