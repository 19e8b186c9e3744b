// Reader mode in Chromium against a real command host: walking the stream with the arrows,
// stepping a question through its types, deleting with and without asking, the one-step undo,
// and keys typed into a box that stay there.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, startHarness } from "./harness.mjs";

const shared = { harness: undefined };
const ids = {};

/** The host's answer to a call of the test's own; a refusal fails the test. */
async function ask(cmd, args = {}) {
  const reply = await shared.harness.host.request({ cmd, args });
  assert.ok("ok" in reply, `${cmd} was refused: ${JSON.stringify(reply.error)}`);
  return reply.ok;
}

const addThought = async (contextId, body, kind = "thought", parentId = null) =>
  (await ask("entry_add", { input: { context_id: contextId, kind, body, parent_id: parentId } })).id;

before(async () => {
  shared.harness = await startHarness();
  const context = (await ask("context_create", { input: { title: "Glacier survey" } })).id;
  ids.context = context;
  ids.q1 = await addThought(context, "Which stones moved first?", "question");
  ids.a1 = (await ask("entry_answer", { question_id: ids.q1, body: "The small ones" })).id;
  ids.a2 = (await ask("entry_answer", { question_id: ids.q1, body: "Nobody saw it happen" })).id;
  ids.plan = await addThought(context, "Sampling plan for the ridge");
  ids.north = await addThought(context, "North bank cores", "thought", ids.plan);
  ids.south = await addThought(context, "South bank cores", "thought", ids.plan);
  ids.q2 = await addThought(context, "Is the ice thinning here?", "question");
  ids.loose = await addThought(context, "Loose note about the weather");
});

after(async () => {
  const exit = await shared.harness?.close();
  if (exit) assert.equal(exit.code, 0, `the command host exited badly: ${shared.harness.host.stderr}`);
});

async function openReader() {
  await ask("context_switch", { to: ids.context });
  const opened = await shared.harness.open("/index.html", { storage: { "mor.branches": JSON.stringify([ids.plan]) } });
  const { page } = opened;
  await page.locator(`[data-entry="${ids.south}"]`).waitFor();
  await page.keyboard.press("Alt+r");
  await page.locator(".mor-reader-focus").waitFor();
  return opened;
}

const focused = (page) => page.locator(".mor-reader-focus").getAttribute("data-entry");

/** Walks the focus to `id`: up to the first thought, then down. */
async function focusOn(page, id) {
  for (let i = 0; i < 12 && (await focused(page)) !== id; i++) {
    const before = await focused(page);
    await page.keyboard.press("ArrowUp");
    if ((await focused(page)) === before) break;
  }
  for (let i = 0; i < 12 && (await focused(page)) !== id; i++) await page.keyboard.press("ArrowDown");
  assert.equal(await focused(page), id);
}

/** The thought as the host has it now. */
async function stored(id) {
  const reply = await ask("entry_threads", { ids: [id] });
  for (const t of reply.threads) for (const e of t.entries) if (e.id === id) return e;
  return null;
}

async function waitStored(id, pass) {
  for (let i = 0; i < 100; i++) {
    const e = await stored(id);
    if (pass(e)) return e;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`${id} never reached the state looked for: ${JSON.stringify(await stored(id))}`);
}

test("the arrows walk thoughts, answers and open branches in reading order", async () => {
  const { page, problems, context } = await openReader();
  assert.equal(await focused(page), ids.q1);
  const walked = [await focused(page)];
  for (let i = 0; i < 7; i++) {
    await page.keyboard.press("ArrowDown");
    walked.push(await focused(page));
  }
  assert.deepEqual(walked, [ids.q1, ids.a1, ids.a2, ids.plan, ids.north, ids.south, ids.q2, ids.loose]);
  await page.keyboard.press("ArrowUp");
  assert.equal(await focused(page), ids.q2);
  // The focused row is the current item, and only it.
  assert.equal(await page.locator('[data-stream-list] [aria-current="true"]').count(), 1);
  await page.screenshot({ path: artifactPath("reader-walk.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

test("ArrowRight steps an open question to in progress, answered, then an action; a held key does it once", async () => {
  const { page, problems, context } = await openReader();
  await focusOn(page, ids.q2);
  await page.keyboard.press("ArrowRight");
  await waitStored(ids.q2, (e) => e.kind === "question" && e.in_progress && e.state === "open");
  await page.keyboard.press("ArrowRight");
  await waitStored(ids.q2, (e) => e.kind === "question" && e.state === "resolved");
  // Held down: the first press acts, the repeats are swallowed.
  await page.keyboard.down("ArrowRight");
  await page.keyboard.down("ArrowRight");
  await page.keyboard.down("ArrowRight");
  await page.keyboard.up("ArrowRight");
  const action = await waitStored(ids.q2, (e) => e.kind === "action" && e.state === "open");
  await page.waitForTimeout(300);
  const after = await stored(ids.q2);
  assert.deepEqual([after.kind, after.state, after.in_progress], ["action", "open", false]);
  assert.equal(after.rev, action.rev);
  // An answer has no type.
  await focusOn(page, ids.a2);
  await page.keyboard.press("ArrowRight");
  await page.getByText("An answer has no type to change.").waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("D asks before a branch goes, deletes a leaf at once, and Ctrl+Z brings back only the last deletion", async () => {
  const { page, problems, context } = await openReader();
  await focusOn(page, ids.plan);
  await page.keyboard.press("d");
  const dialog = page.locator("[data-delete-thought]");
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /Its whole branch goes with it: 2 thoughts below will be deleted too\./);
  assert.equal(await dialog.locator("strong").textContent(), "2 thoughts below");
  await page.getByRole("button", { name: "Cancel" }).click();
  await dialog.waitFor({ state: "detached" });

  // The loose note first, then a leaf of the branch: the undo brings back only the leaf.
  await focusOn(page, ids.loose);
  await page.keyboard.press("d");
  await page.locator(`[data-entry="${ids.loose}"]`).waitFor({ state: "detached" });
  await focusOn(page, ids.north);
  await page.keyboard.press("d");
  await page.locator(`[data-entry="${ids.north}"]`).waitFor({ state: "detached" });
  assert.equal(await focused(page), ids.plan);

  await page.keyboard.press("Control+z");
  // The restored thought is brought into view and flashed.
  await page.locator(`[data-entry="${ids.north}"].mor-flash`).waitFor();
  await page.waitForFunction((id) => document.querySelector(".mor-reader-focus")?.getAttribute("data-entry") === id, ids.north);
  await page.keyboard.press("Control+z");
  await page.waitForTimeout(500);
  assert.equal(await page.locator(`[data-entry="${ids.loose}"]`).count(), 0);
  assert.equal(await stored(ids.loose), null);
  assert.equal(await page.getByText("Restored the last thought you deleted here.").count(), 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a key typed into the composer or an answer box stays there", async () => {
  const { page, problems, context } = await openReader();
  await focusOn(page, ids.q1);
  // The composer: the arrows and D are the caret's and the text's, not the Reader's.
  const composer = page.getByRole("textbox", { name: "Write a thought" });
  await composer.click();
  await page.keyboard.type("d");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowRight");
  assert.equal(await composer.inputValue(), "d");
  assert.equal(await focused(page), ids.q1);
  assert.equal(await page.locator("[data-delete-thought]").count(), 0);
  await composer.fill("");
  await page.locator(`[data-entry="${ids.q1}"]`).getByText("Which stones moved first?").click();
  assert.equal(await focused(page), ids.q1);

  await page.keyboard.press("a");
  const box = page.locator(`[data-entry="${ids.q1}"] textarea`).first();
  await box.waitFor();
  await page.waitForFunction(() => document.activeElement?.tagName === "TEXTAREA");
  await page.keyboard.type("Dd");
  await page.keyboard.press("ArrowDown");
  assert.equal(await box.inputValue(), "Dd");
  assert.equal(await focused(page), ids.q1);
  assert.equal(await page.locator("[data-delete-thought]").count(), 0);
  assert.notEqual(await stored(ids.q1), null);

  // Deleted elsewhere, the focused thought hands the focus to the next one that remains.
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await ask("entry_delete", { id: ids.q1 });
  await page.waitForFunction((id) => document.querySelector(".mor-reader-focus")?.getAttribute("data-entry") === id, ids.a1);
  assert.deepEqual(problems, []);
  await context.close();
});
