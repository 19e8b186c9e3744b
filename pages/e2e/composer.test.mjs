// The composer and attaching files in Chromium against a real command host: marks typed
// as prefixes, a failed add that loses nothing, files chosen in the dialog, dropped on the
// window and pasted as screenshots.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

// A 2 x 2 PNG, enough for the file store and its thumbnails.
const kPngBase64 =
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGM4UaEBRAwQCgAp7gWhjAnOiAAAAABJRU5ErkJggg==";

async function newContext(title) {
  return (await ask("context_create", { input: { title } })).id;
}

/** The main page working in `contextId`, once its composer is there. */
async function openComposer(contextId, storage) {
  await ask("context_switch", { to: contextId });
  const opened = await shared.harness.open("/index.html", storage ? { storage } : {});
  const box = opened.page.getByRole("textbox", { name: "Write a thought" });
  await box.waitFor();
  return { ...opened, box };
}

const toast = (page, text) => page.locator("[data-toast]", { hasText: text });
const thoughts = async (contextId) =>
  (await ask("stream_page", { query: { context_id: contextId, limit: 50 } })).entries.map((e) => [e.kind, e.body]);
const refTitles = async (contextId) => (await ask("context_head", { id: contextId })).references.map((r) => r.title);

test("a question mark and a blank make a question; Enter adds it and the stream shows it", async () => {
  const id = await newContext("Bee hives");
  const { page, problems, context, box } = await openComposer(id);
  await box.pressSequentially("? ");
  assert.equal(await box.inputValue(), "");
  assert.equal(await box.getAttribute("placeholder"), "What are you wondering?");
  await box.pressSequentially("When do the swarms start?");
  await page.screenshot({ path: artifactPath("composer-question.png") });
  await box.press("Enter");
  await page.locator(`[data-stream-list="${id}"]`).getByText("When do the swarms start?").waitFor();
  assert.deepEqual(await thoughts(id), [["question", "When do the swarms start?"]]);
  assert.equal(await box.inputValue(), "");
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), `mor.note.${id}`), null);
  assert.deepEqual(problems, []);
  await context.close();
});

test("an add refused because the context is archived puts the text and its mark back", async () => {
  const id = await newContext("Old greenhouse");
  const { page, problems, context, box } = await openComposer(id);
  // Archived behind the page's back: the next add is refused.
  await ask("context_archive", { id });
  await box.pressSequentially("[] fix the vent");
  await box.press("Enter");
  await toast(page, "this context is in the Archive. Restore it first").waitFor();
  await page.waitForFunction(() => document.querySelector('[aria-label="Write a thought"]')?.value === "fix the vent");
  assert.equal(await box.getAttribute("placeholder"), "What needs doing?");
  const draft = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), `mor.note.${id}`));
  assert.deepEqual(draft, { mor: 1, text: "fix the vent", mark: "action" });
  assert.deepEqual(await thoughts(id), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test("files chosen in the dialog and dropped on a panel or the sidebar are attached, with a toast", async () => {
  const id = await newContext("Field survey");
  const files = ["route.txt", "birds.txt", "weather.txt"].map((name) => {
    const path = join(shared.harness.dataDir, name);
    writeFileSync(path, `notes in ${name}\n`);
    return path;
  });
  const { page, problems, context } = await openComposer(id);

  shared.harness.answerFileDialog([]);
  await page.getByRole("button", { name: "Attach files (or paste a screenshot, or drop files on the window)" }).click();
  shared.harness.answerFileDialog([files[0]]);
  await page.getByRole("button", { name: "Attach files (or paste a screenshot, or drop files on the window)" }).click();
  await toast(page, "Attached 1 file. Copied into your vault.").waitFor();
  assert.deepEqual(await refTitles(id), ["route.txt"]);

  // While files hover over the panel it says where they would go.
  const panel = page.locator(`[data-context-panel="${id}"]`);
  const r = await panel.boundingBox();
  const centre = { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
  await page.evaluate((p) => window.__morDeliver("mor://drag-drop", { type: "over", position: p }), centre);
  const overlay = page.locator(`[data-drop-target="${id}"]`);
  await overlay.waitFor();
  assert.equal(await overlay.textContent(), "Drop to attach to “Field survey”");
  await page.screenshot({ path: artifactPath("composer-drop-overlay.png") });
  await page.evaluate(() => window.__morDeliver("mor://drag-drop", { type: "leave" }));
  await overlay.waitFor({ state: "detached" });

  await shared.harness.dropFiles([files[1], files[2]], centre);
  await toast(page, "Attached 2 files. Copied into your vault.").waitFor();
  const sidebar = await page.locator("[data-sidebar]").boundingBox();
  await shared.harness.dropFiles([files[0]], { x: Math.round(sidebar.x + 20), y: Math.round(sidebar.y + sidebar.height / 2) });
  // The sidebar is no panel: the files go to the active context.
  await page.locator(`[data-stream-list="${id}"] [data-item-key]`).nth(3).waitFor();
  assert.deepEqual((await refTitles(id)).sort(), ["birds.txt", "route.txt", "route.txt", "weather.txt"]);
  assert.deepEqual(problems, []);
  await context.close();
});

/** Pastes PNG files named `names` on the element `selector` (the body when not given). */
function pastePngs(page, names, selector) {
  return page.evaluate(
    ([b64, names, selector]) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      for (const name of names) data.items.add(new File([bytes], name, { type: "image/png" }));
      const target = selector ? document.querySelector(selector) : document.body;
      target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    },
    [kPngBase64, names, selector],
  );
}

test("a pasted PNG is attached as a dated screenshot; with the composer hidden it comes back first", async () => {
  const id = await newContext("Studio shots");
  const { page, problems, context, box } = await openComposer(id);
  await box.pressSequentially("caption draft");
  await pastePngs(page, ["image.png"], '[aria-label="Write a thought"]');
  await toast(page, "Screenshot added").waitFor();
  assert.equal(await box.inputValue(), "caption draft");
  const [name] = await refTitles(id);
  assert.match(name, /^Screenshot \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.png$/);

  await page.getByRole("button", { name: "Hide the composer" }).click();
  await box.waitFor({ state: "detached" });
  await pastePngs(page, ["image.png", "diagram.png"]);
  await toast(page, "2 screenshots added").waitFor();
  await box.waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem("mor.composer-hidden")), null);
  const names = await refTitles(id);
  assert.equal(names.length, 3);
  assert.ok(names.includes("diagram.png"), names.join(", "));
  await page.locator(`[data-stream-list="${id}"] img[alt="diagram.png"]`).waitFor({ state: "attached" });
  await page.screenshot({ path: artifactPath("composer-screenshots.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

// A slow machine: every frame of the first two seconds comes 150 ms late.
function lateFrames(lateMs) {
  const started = performance.now();
  const real = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    performance.now() - started < 2000 ? setTimeout(() => real(callback), lateMs) : real(callback);
}

test("on a slow start the composer still has the keyboard once its panel is shown", async () => {
  const id = await newContext("Slow morning");
  await ask("context_switch", { to: id });
  const { page, problems, context } = await shared.harness.open("/index.html", {
    beforeLoad: { script: lateFrames, arg: 150 },
  });
  await page.getByRole("textbox", { name: "Write a thought" }).waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Write a thought", null, {
    timeout: 8000,
  });
  await page.keyboard.type("kettle first");
  assert.equal(await page.getByRole("textbox", { name: "Write a thought" }).inputValue(), "kettle first");
  assert.deepEqual(problems, []);
  await context.close();
});
