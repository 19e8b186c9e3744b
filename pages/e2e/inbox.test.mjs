// The Inbox view in Chromium against a real command host: moving through the tree by keyboard,
// steps and stars for a selection, keyboard moves, dragging into a collapsed task, the selection
// bar, archiving and deleting with their notices, rewording conflicts, voice notes, collapsed
// tasks across a reload, and filing refused for a task with subtasks.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

/** Empties the Inbox, then adds the tasks: [text, parent text?, fields?]; a new top-level task comes first. */
async function seed(tasks) {
  const inbox = await ask("capture_list", { filter: { state: "inbox", limit: -1 } });
  if (inbox.length > 0) await ask("capture_delete", { ids: inbox.map((t) => t.capture.id) });
  const ids = {};
  for (const [text, parent, input] of tasks) {
    const made = await ask("capture_create", {
      input: { text, source: "app", ...(parent ? { parent_id: ids[parent] } : {}), ...(input ?? {}) },
    });
    ids[text || "voice"] = made.id;
  }
  return ids;
}

async function openInbox() {
  const opened = await shared.harness.open("/index.html");
  await opened.page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Inbox/ }).click();
  await opened.page.locator("[data-inbox-view]").waitFor();
  return opened;
}

const rowOf = (page, text) => page.locator(`[data-task-row][data-task="${text}"]`);
/** The rows as "text" indented two spaces a level. */
const shape = (page) =>
  page
    .locator("[data-task-row]")
    .evaluateAll((rows) => rows.map((r) => `${"  ".repeat(Number(r.dataset.depth))}${r.dataset.task}`));
const selectedTexts = (page) =>
  page.locator('[data-task-row][aria-selected="true"]').evaluateAll((rows) => rows.map((r) => r.dataset.task));
const focusText = (page) => page.locator("[data-task-row][data-focus]").getAttribute("data-task");
const steps = (page) => page.locator("[data-task-row]").evaluateAll((rows) => rows.map((r) => `${r.dataset.task}:${r.dataset.step}`));
const stars = (page) =>
  page.locator("[data-task-row]").evaluateAll((rows) => rows.map((r) => `${r.dataset.task}:${r.querySelector("[data-star]").dataset.star}`));
const toast = (page, text) => page.locator("[data-toast]").filter({ hasText: text }).waitFor();

/** Polls until `read()` gives `expected`. */
async function until(read, expected, what) {
  const deadline = Date.now() + 5000;
  let last;
  while (Date.now() < deadline) {
    last = await read();
    if (JSON.stringify(last) === JSON.stringify(expected)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(last, expected, what);
}

async function click(page, text, modifiers) {
  await rowOf(page, text).locator(".mor-thought-text").click({ modifiers });
}

test("j and k move the focus through the rows, into subtasks", async () => {
  await seed([["Gamma"], ["Beta"], ["Alpha"], ["Beta one", "Beta"]]);
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["Alpha", "Beta", "  Beta one", "Gamma"]);
  await click(page, "Alpha");
  await page.keyboard.press("j");
  assert.equal(await focusText(page), "Beta");
  await page.keyboard.press("j");
  assert.equal(await focusText(page), "Beta one");
  await page.keyboard.press("j");
  await page.keyboard.press("k");
  assert.equal(await focusText(page), "Beta one");
  assert.deepEqual(await selectedTexts(page), ["Beta one"]);
  await page.keyboard.press("Shift+j");
  assert.deepEqual(await selectedTexts(page), ["Beta one", "Gamma"]);
  assert.deepEqual(problems, []);
  await context.close();
});

test("Space gives a mixed selection the next step of the focus task, and p stars all unless all are starred", async () => {
  const ids = await seed([["Sand"], ["Paint", null], ["Prime"]]);
  await ask("capture_update", { id: ids.Paint, patch: { step: "done", priority: true } });
  await ask("capture_update", { id: ids.Prime, patch: { step: "in_progress" } });
  const { page, problems, context } = await openInbox();
  await until(() => steps(page), ["Prime:in_progress", "Sand:not_started", "Paint:done"]);
  await click(page, "Paint");
  await page.keyboard.press("Control+a");
  assert.equal((await selectedTexts(page)).length, 3);
  await page.keyboard.press(" ");
  await until(async () => (await steps(page)).every((s) => s.endsWith(":not_started")), true, "all three not started");
  await page.keyboard.press("p");
  await until(async () => (await stars(page)).every((s) => s.endsWith(":on")), true, "all starred");
  await page.keyboard.press("p");
  await until(async () => (await stars(page)).every((s) => s.endsWith(":off")), true, "all unstarred");
  assert.deepEqual(problems, []);
  await context.close();
});

test("Ctrl+Down, Ctrl+Up, Ctrl+] and Ctrl+[ reorder and nest the focus task", async () => {
  await seed([["Third"], ["Second"], ["First"]]);
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["First", "Second", "Third"]);
  await click(page, "First");
  await page.keyboard.press("Control+ArrowDown");
  await until(() => shape(page), ["Second", "First", "Third"]);
  await page.keyboard.press("Control+ArrowUp");
  await until(() => shape(page), ["First", "Second", "Third"]);
  await page.keyboard.press("j");
  await page.keyboard.press("Control+]");
  await until(() => shape(page), ["First", "  Second", "Third"]);
  await page.keyboard.press("Control+[");
  await until(() => shape(page), ["First", "Second", "Third"]);
  assert.equal(await focusText(page), "Second");
  assert.deepEqual(problems, []);
  await context.close();
});

test("a drag held over a collapsed task opens it, and the drop nests the task beneath it", async () => {
  await seed([["Shelf"], ["Crate"], ["Crate lid", "Crate"]]);
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["Crate", "  Crate lid", "Shelf"]);
  await rowOf(page, "Crate").getByRole("button", { name: "Collapse" }).click();
  await until(() => shape(page), ["Crate", "Shelf"]);
  const shelf = rowOf(page, "Shelf");
  await shelf.hover();
  const grip = await shelf.locator("[data-grip]").boundingBox();
  const crate = await rowOf(page, "Crate").boundingBox();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  const x = crate.x + crate.width / 2;
  const y = crate.y + crate.height / 2;
  await page.mouse.move(x, y, { steps: 8 });
  await page.locator("[data-task-drag-label]").filter({ hasText: "Moving 1 task" }).waitFor();
  assert.equal(await rowOf(page, "Crate").getAttribute("data-mark"), "inside");
  await until(() => shape(page), ["Crate", "  Crate lid", "Shelf"], "opened after the hold");
  await page.mouse.move(x, y + 1);
  await page.mouse.up();
  await until(() => shape(page), ["Crate", "  Crate lid", "  Shelf"]);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the selection bar sets steps, stars, moves under a task, and clears to the focus", async () => {
  await seed([["Nails"], ["Glue"], ["Clamp"]]);
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["Clamp", "Glue", "Nails"]);
  await click(page, "Glue");
  await click(page, "Nails", ["Shift"]);
  const bar = page.locator("[data-selection-bar]");
  await bar.getByText("2 selected").waitFor();
  await bar.getByRole("button", { name: "In progress", exact: true }).click();
  await until(() => steps(page), ["Clamp:not_started", "Glue:in_progress", "Nails:in_progress"]);
  await page.locator("[data-in-progress]").getByText("Glue").waitFor();
  await bar.getByRole("button", { name: "Done", exact: true }).click();
  await until(() => steps(page), ["Clamp:not_started", "Glue:done", "Nails:done"]);
  await bar.getByRole("button", { name: "Not done", exact: true }).click();
  await until(() => steps(page), ["Clamp:not_started", "Glue:not_started", "Nails:not_started"]);
  await bar.getByRole("button", { name: "Star or unstar" }).click();
  await until(() => stars(page), ["Clamp:off", "Glue:on", "Nails:on"]);
  await bar.getByRole("button", { name: "Move under…" }).click();
  const dialog = page.getByRole("dialog", { name: "Move 2 tasks under…" });
  await dialog.getByRole("searchbox").or(dialog.getByRole("textbox", { name: "Search tasks" })).fill("cla");
  await dialog.locator('[data-move-choice]').filter({ hasText: "Clamp" }).click();
  await dialog.waitFor({ state: "detached" });
  await until(() => shape(page), ["Clamp", "  Glue", "  Nails"]);
  await page.screenshot({ path: artifactPath("inbox-selection.png") });
  await bar.getByRole("button", { name: "Clear the selection" }).click();
  assert.equal((await selectedTexts(page)).length, 1);
  assert.equal(await bar.count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test("archiving one task and three tasks tells where they went", async () => {
  await seed([["Four"], ["Three"], ["Two"], ["One"]]);
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["One", "Two", "Three", "Four"]);
  await click(page, "Four");
  await page.keyboard.press("x");
  await toast(page, "Archived. You’ll find it in Archive → Inbox tasks.");
  await until(() => shape(page), ["One", "Two", "Three"]);
  assert.equal(await focusText(page), "Three", "the row before the last one takes the focus");
  await page.keyboard.press("Control+a");
  await page.locator("[data-selection-bar]").getByRole("button", { name: "Archive" }).click();
  await toast(page, "Archived 3 tasks. You’ll find them in Archive → Inbox tasks.");
  await page.getByText("Nothing waiting.").waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("deleting one task asks nothing, and one with a subtask asks for both", async () => {
  await seed([["Bucket"], ["Mop"], ["Mop head", "Mop"]]);
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["Mop", "  Mop head", "Bucket"]);
  await click(page, "Bucket");
  await page.keyboard.press("Delete");
  await toast(page, "Deleted. You can restore it from Settings → Recently deleted.");
  await until(() => shape(page), ["Mop", "  Mop head"]);
  assert.equal(await page.getByRole("dialog").count(), 0);
  await click(page, "Mop");
  await page.keyboard.press("Delete");
  const dialog = page.getByRole("dialog", { name: "Delete 2 tasks?" });
  await dialog.getByText("Subtasks are included.").waitFor();
  await dialog.getByRole("button", { name: "Delete" }).click();
  await toast(page, "Deleted 2 tasks. You can restore them from Settings → Recently deleted.");
  await page.getByText("Nothing waiting.").waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("a rewording made elsewhere during an edit shows the note; both of its buttons", async () => {
  const ids = await seed([["Wax the skis"]]);
  const { page, problems, context } = await openInbox();
  const editor = page.getByRole("textbox", { name: "Edit this task" });
  const note = page.getByRole("alert").filter({ hasText: "This task was reworded elsewhere while you were editing it." });

  // From the wording shown, type mine while another window rewords it, then answer the note.
  const rounds = [
    ["Wax the skis", "Wax the skis tonight", "Wax the old skis", "Keep mine", "Wax the skis tonight"],
    ["Wax the skis tonight", "Wax them twice", "Wax and scrape", "Use the current version", "Wax and scrape"],
  ];
  for (const [shown, mine, outside, answer, kept] of rounds) {
    await click(page, shown);
    await page.keyboard.press("e");
    await editor.fill(mine);
    await ask("capture_edit", { id: ids["Wax the skis"], text: outside });
    await rowOf(page, outside).waitFor();
    await editor.press("Enter");
    await note.waitFor();
    await note.getByRole("button", { name: answer }).click();
    await rowOf(page, kept).locator(".mor-thought-text").waitFor();
    assert.equal(await editor.count(), 0, answer);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test("the words typed for a voice note become its text", async () => {
  const stored = await shared.harness.host.request({ cmd: "blob_put", bytes_b64: Buffer.from("not really audio").toString("base64") });
  await seed([["", null, { audio_sha256: stored.ok.sha256, audio_mime: "audio/webm", audio_ms: 4200 }]]);
  const { page, problems, context } = await openInbox();
  await page.getByRole("button", { name: "Play voice note" }).getByText("Voice note 0:04").waitFor();
  const words = page.getByRole("textbox", { name: "Add the text of this voice note" });
  await words.fill("Bring the ladder back");
  await words.press("Enter");
  await rowOf(page, "Bring the ladder back").waitFor();
  assert.equal(await words.count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test("collapsed tasks stay collapsed after a reload, and a task with subtasks is not filed", async () => {
  await seed([["Garden"], ["Seeds", "Garden"]]);
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["Garden", "  Seeds"]);
  await rowOf(page, "Garden").getByRole("button", { name: "Collapse" }).click();
  await until(() => shape(page), ["Garden"]);
  await page.reload();
  await page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Inbox/ }).click();
  await rowOf(page, "Garden").waitFor();
  assert.deepEqual(await shape(page), ["Garden"]);
  assert.equal(await rowOf(page, "Garden").getAttribute("aria-expanded"), "false");
  await click(page, "Garden");
  await page.keyboard.press("f");
  await toast(page, "This task has subtasks, so it can’t be filed. Move or archive them first.");
  assert.equal(await page.getByRole("dialog").count(), 0);
  await page.screenshot({ path: artifactPath("inbox-collapsed.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

test("the row menu moves a subtask out and edits in place, n starts a context from a task, and Archive all done empties Done", async () => {
  const ids = await seed([["Ladder"], ["Roof"], ["Tiles", "Roof"]]);
  await ask("capture_update", { id: ids.Ladder, patch: { step: "done" } });
  const { page, problems, context } = await openInbox();
  await until(() => shape(page), ["Roof", "  Tiles", "Ladder"]);
  await rowOf(page, "Tiles").hover();
  await rowOf(page, "Tiles").getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Move out one level" }).click();
  await until(() => shape(page), ["Roof", "Tiles", "Ladder"]);
  // Edit from the menu keeps its editor open once the menu has closed.
  await rowOf(page, "Roof").hover();
  await rowOf(page, "Roof").getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Edit" }).click();
  const editor = page.getByRole("textbox", { name: "Edit this task" });
  await editor.waitFor({ timeout: 5000 });
  await new Promise((ok) => setTimeout(ok, 200));
  assert.equal(await editor.evaluate((el) => el === document.activeElement), true, "the editor keeps the keyboard");
  await page.keyboard.type(" gutters");
  await page.keyboard.press("Enter");
  await until(() => shape(page), ["Roof gutters", "Tiles", "Ladder"]);
  await click(page, "Tiles");
  await page.keyboard.press("n");
  await toast(page, "Started “Tiles”");
  await until(() => shape(page), ["Roof gutters", "Ladder"]);
  await page.locator('[data-section="done"]').getByRole("button", { name: "Archive all done" }).click();
  await toast(page, "Archived. You’ll find it in Archive → Inbox tasks.");
  await page.locator('[data-section="done"]').waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await context.close();
});

test("filing by typing: part of a title and Enter file into that context; a text matching nothing starts one", async () => {
  const shed = await ask("context_create", { input: { title: "Garden shed build" } });
  await ask("context_create", { input: { title: "Tax return" } });
  await seed([["Roof felt offcuts"], ["[] Buy cedar boards"]]);
  const { page, problems, context } = await openInbox();
  const picker = page.getByRole("dialog", { name: "File into a context" });
  const fileByTyping = async (task, typed) => {
    await rowOf(page, task).hover();
    await rowOf(page, task).getByRole("button", { name: "More actions" }).click();
    await page.getByRole("menuitem", { name: "File into a context…" }).click();
    await picker.getByRole("combobox").fill(typed);
    return picker.locator('[role=option][aria-selected="true"]').textContent();
  };

  assert.equal(await fileByTyping("[] Buy cedar boards", "gard"), "Garden shed build");
  const rows = await picker.getByRole("option").allTextContents();
  assert.deepEqual(rows.slice(-1), ["New context “gard”"]);
  await page.keyboard.press("Enter");
  await toast(page, "Filed into “Garden shed build”");
  const filed = await ask("entry_list", { context_id: shed.id });
  assert.ok(filed.some((e) => e.body === "[] Buy cedar boards"), "the task is a thought of Garden shed build");
  assert.equal((await ask("context_list", { filter: {} })).filter((c) => c.title === "gard").length, 0);

  assert.equal(await fileByTyping("Roof felt offcuts", "Roof repair"), "New context “Roof repair”");
  await page.keyboard.press("Enter");
  await toast(page, "Started “Roof repair”");
  assert.ok((await ask("context_list", { filter: {} })).some((c) => c.title === "Roof repair"));
  assert.deepEqual(problems, []);
  await context.close();
});
