// The tutorial's guide in Chromium against a command host started in tutorial mode on the
// seeded demo vault: the first step, a real switch ticking its task, folding, the chapter
// menu, a context dragged onto the dock, the resize handle, Settings' way back to the first
// chapter, the context list giving way, and a notebook entering Knowledge through the change
// feed.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert, hostArgs: ["--tutorial"] });
const ask = (cmd, args) => shared.ask(cmd, args);
const kViewport = { width: 1400, height: 800 };

async function openGuide(options = {}) {
  const opened = await shared.harness.open("/index.html", { tutorial: true, viewport: kViewport, ...options });
  await opened.page.locator("[data-tutorial-guide]").waitFor();
  return opened;
}

const guide = (page) => page.locator('aside[aria-label="Tutorial"]');
const heading = (page) => guide(page).locator("h2");
const button = (page, name) => guide(page).getByRole("button", { name, exact: true });
const task = (page, id) => guide(page).locator(`[data-task="${id}"]`);
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("mor.tutorial.progress") ?? "null"));

test("the guide opens on the first step, and a real switch of context ticks step 2's first task", async () => {
  const { page, problems, context } = await openGuide();
  assert.equal(await heading(page).textContent(), "A working memory outside your head");
  assert.equal(await guide(page).evaluate((el) => el.getBoundingClientRect().width), 320);
  await button(page, "Next").click();
  assert.equal(await heading(page).textContent(), "Look around");
  await page.locator("[data-context-row] > button", { hasText: "Learn machine learning" }).click();
  await task(page, "look").and(page.locator("[data-done]")).waitFor();
  assert.equal(await task(page, "app").getAttribute("data-done"), null);
  assert.deepEqual((await stored(page)).done, { "workspace.contexts": ["look"] });
  await page.screenshot({ path: artifactPath("tutorial-guide.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

test("folding keeps the step, reads the chapter on the strip and keeps the keyboard focus", async () => {
  const { page, problems, context } = await openGuide();
  await guide(page).getByRole("button", { name: /^Chapter \d+ of 11: / }).click();
  await page.getByRole("menuitemradio", { name: /Switch between tasks/ }).click();
  assert.equal(await heading(page).textContent(), "Two contexts side by side");
  await page.locator("[data-context-row] > button").first().focus();
  const focused = () => page.evaluate(() => document.activeElement?.closest("[data-context-row]")?.getAttribute("data-context-row"));
  const before = await focused();
  assert.ok(before);
  await button(page, "Fold the guide away").click();
  const strip = guide(page).getByRole("button", { name: "Show the tutorial guide" });
  assert.match(await strip.textContent(), /Tutorial · demo data · 5\/11/);
  assert.equal(await guide(page).evaluate((el) => el.getBoundingClientRect().width), 36);
  assert.equal(await focused(), before);
  await strip.click();
  assert.equal(await heading(page).textContent(), "Two contexts side by side");
  await task(page, "folded").and(page.locator("[data-done]")).waitFor();
  await button(page, "Skip step").click();
  assert.equal(await focused(), before);
  assert.deepEqual(problems, []);
  await context.close();
});

test("step 8 remembers the panel a dragged context opened in, and ticks the move away from it", async () => {
  const { page, problems, context } = await openGuide();
  await guide(page).getByRole("button", { name: /^Chapter \d+ of 11: / }).click();
  await page.getByRole("menuitemradio", { name: /Switch between tasks/ }).click();
  await button(page, "Fold the guide away").click();
  await page.waitForFunction(() => window.__morDock?.groups.length === 1);
  const dock = await page.locator("[data-workspace]").boundingBox();
  const right = { x: dock.x + dock.width - 30, y: dock.y + dock.height / 2 };
  const source = await page.locator("[data-context-row] > button", { hasText: "Learn machine learning" }).boundingBox();
  await page.mouse.move(source.x + source.width / 2, source.y + source.height / 2);
  await page.mouse.down();
  await page.mouse.move(right.x, right.y, { steps: 10 });
  await page.locator('[data-dock-drop="right"]').waitFor();
  await page.mouse.up();
  await page.waitForFunction(() => window.__morDock.groups.length === 2);
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("mor.tutorial.progress")).done["switch.panels"]?.includes("dropped"));
  const progress = await stored(page);
  const dropped = progress.memo["switch.panels"].dropped;
  assert.equal(typeof dropped, "string");
  assert.deepEqual(progress.done["switch.panels"], ["folded", "dropped"]);
  // The dropped panel is the active one; the panel keys move away from it.
  await page.keyboard.press("Control+ArrowLeft");
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("mor.tutorial.progress")).done["switch.panels"]?.includes("moved"));
  assert.deepEqual(problems, []);
  await context.close();
});

test("the handle's drag and keys store the widths, and the context list gives way", async () => {
  const { page, problems, context } = await openGuide();
  const handle = guide(page).getByRole("separator", { name: "Width of the tutorial guide" });
  const box = await handle.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 - 20, y, { steps: 4 });
  await page.mouse.move(box.x + box.width / 2 - 40, y, { steps: 4 });
  await page.mouse.up();
  const width = () => page.evaluate(() => localStorage.getItem("mor.tutorial.width"));
  assert.equal(await width(), "360");
  await handle.focus();
  await page.keyboard.press("ArrowLeft");
  assert.equal(await width(), "376");
  await page.keyboard.press("End");
  assert.equal(await width(), "560");
  assert.equal(await guide(page).evaluate((el) => el.getBoundingClientRect().width), 560);
  // 1,400 − 76 − 560 − 360 leaves the context list 404 pixels at most.
  const list = page.locator('aside[aria-label="Contexts"]');
  await page.getByRole("separator", { name: "Width of the context list" }).focus();
  await page.keyboard.press("End");
  assert.equal(await list.evaluate((el) => el.getBoundingClientRect().width), 404);
  await handle.dblclick();
  assert.equal(await width(), "320");
  assert.deepEqual(problems, []);
  await context.close();
});

test("Settings reads the tour from the first chapter", async () => {
  const { page, problems, context } = await openGuide();
  await guide(page).getByRole("button", { name: /^Chapter \d+ of 11: / }).click();
  await page.getByRole("menuitemradio", { name: /Filters/ }).click();
  await button(page, "Fold the guide away").click();
  await page.keyboard.press("Control+,");
  const dialog = page.getByRole("dialog", { name: "Settings" });
  await dialog.waitFor();
  await dialog.getByRole("button", { name: "Read from the first chapter" }).click();
  await dialog.waitFor({ state: "detached" });
  assert.equal(await heading(page).textContent(), "A working memory outside your head");
  assert.deepEqual(problems, []);
  await context.close();
});

test("a notebook put into Knowledge ticks the last exercise's task through the change feed", async () => {
  const { page, problems, context } = await openGuide();
  await guide(page).getByRole("button", { name: /^Chapter \d+ of 11: / }).click();
  await page.getByRole("menuitemradio", { name: /Your first workflow/ }).click();
  assert.equal(await heading(page).textContent(), "Now the whole loop");
  // The two notebooks already in Knowledge tick nothing.
  await page.waitForTimeout(300);
  assert.equal(await task(page, "keep").getAttribute("data-done"), null);
  const notebooks = await ask("exploration_list", { query: "", thought_id: null });
  const coast = notebooks.find((n) => n.title === "Coast weekend");
  assert.equal(coast.in_knowledge, false);
  await ask("exploration_set_knowledge", { id: coast.id, in_knowledge: true });
  await task(page, "keep").and(page.locator("[data-done]")).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("the prompt chapter's tasks tick from the prompt builder: two thoughts picked, then the prompt generated", async () => {
  const { page, problems, context } = await openGuide();
  await guide(page).getByRole("button", { name: /^Chapter \d+ of 11: / }).click();
  await page.getByRole("menuitemradio", { name: /Prompts and AI/ }).click();
  assert.equal(await heading(page).textContent(), "Turn thoughts into a prompt");
  await button(page, "Fold the guide away").click();
  // Opened through the program: the earlier tests of this file may have moved the list around.
  const app = (await ask("context_list", { filter: {} })).find((c) => c.title === "Build a desktop app");
  assert.ok(app, "the demo vault holds the context the chapter names");
  await ask("context_switch", { to: app.id });
  const header = page.locator(`[data-context-header="${app.id}"]`);
  await header.getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: "Build prompt…" }).click();
  const bar = page.getByRole("toolbar", { name: "Build prompt" });
  await bar.getByText("0 selected").waitFor();
  const toggles = page.locator("[data-stream-list]").first().getByRole("checkbox", { name: "Include in prompt" });
  await toggles.nth(0).click();
  await toggles.nth(1).click();
  await bar.getByText("2 selected").waitFor();
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("mor.tutorial.progress")).done["prompts.build"]?.includes("selected"));
  await bar.getByRole("button", { name: "Generate prompt" }).click();
  await page.getByRole("dialog", { name: "Build prompt" }).waitFor();
  await page.waitForFunction(() => JSON.parse(localStorage.getItem("mor.tutorial.progress")).done["prompts.build"]?.includes("generated"));
  assert.deepEqual((await stored(page)).done["prompts.build"], ["selected", "generated"]);
  assert.deepEqual(problems, []);
  await context.close();
});
