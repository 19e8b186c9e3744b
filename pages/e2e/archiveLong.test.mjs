// A long Archive in Chromium against a real command host: only the rows in view are drawn, Tab
// walks on past them to a task's buttons, and a selection reaches rows scrolled into view.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
const kTasks = 300;
// Newest captured first: the top row is the last errand.
const errand = (n) => `Errand ${String(n).padStart(3, "0")}`;

async function seed() {
  const ids = [];
  for (let i = 1; i <= kTasks; i++)
    ids.push((await ask("capture_create", { input: { text: errand(i), source: "app" } })).id);
  await ask("capture_dismiss", { ids });
  const shelf = (await ask("folder_create", { input: { name: "Shelf" } })).id;
  await ask("context_create", { input: { title: "Bike repair", folder_id: shelf } });
  await ask("folder_archive", { id: shelf });
}

const drawnTasks = (page) => page.evaluate(() => [...document.querySelectorAll("[data-archive-task]")].map((r) => r.dataset.archiveTask));

test("a long Archive draws only the rows in view; Tab reaches a task past them and restores it; Shift selects to a row scrolled into view", async () => {
  await seed();
  const { page, problems, context } = await shared.harness.open("/index.html", { viewport: { width: 1200, height: 700 } });
  await page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Archive/ }).click();
  await page.locator(`[data-archive-task="${errand(kTasks)}"]`).waitFor();
  const first = await drawnTasks(page);
  assert.ok(first.length > 3 && first.length < 60, `${first.length} task rows drawn of ${kTasks}`);
  await page.screenshot({ path: artifactPath("archive-windowed.png") });

  // The folder opens in the flat list: its context is a row of its own below it.
  await page.locator('[data-archive-folder="Shelf"]').getByRole("button", { name: /Shelf/ }).click();
  await page.locator('[data-archive-context="Bike repair"]').waitFor();

  // Tab on from the first task's Restore: two buttons a row, so an even count lands on a Restore.
  await page.locator(`[data-archive-task="${errand(kTasks)}"]`).getByRole("button", { name: "Restore" }).focus();
  for (let i = 0; i < 140; i++) await page.keyboard.press("Tab");
  const focus = await page.evaluate(() => {
    const row = document.activeElement?.closest("[data-archive-task]");
    const area = document.querySelector("[data-archive]").getBoundingClientRect();
    const box = document.activeElement.getBoundingClientRect();
    return { task: row?.dataset.archiveTask, button: document.activeElement.textContent, inView: box.top >= area.top - 1 && box.bottom <= area.bottom + 1 };
  });
  assert.equal(focus.task, errand(kTasks - 70));
  assert.equal(focus.button, "Restore");
  assert.ok(!first.includes(focus.task), `${focus.task} was not drawn at first`);
  assert.ok(focus.inView, "the focused row is scrolled into view");
  await page.keyboard.press("Enter");
  await page.locator("[data-toast]").filter({ hasText: "Restored" }).first().waitFor();
  await page.locator(`[data-archive-task="${errand(kTasks - 70)}"]`).waitFor({ state: "detached" });
  const inbox = await ask("capture_list", { filter: { state: "inbox", limit: -1 } });
  assert.ok(JSON.stringify(inbox).includes(errand(kTasks - 70)), "the task is back in the Inbox");

  // Select from the top task to the bottom one, scrolling between the clicks.
  await page.evaluate(() => (document.querySelector("[data-archive]").scrollTop = 0));
  await page.locator(`[data-archive-task="${errand(kTasks)}"]`).click();
  await page.waitForFunction(() => {
    const el = document.querySelector("[data-archive]");
    if (el.scrollTop > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 1) return true;
    el.scrollTop = el.scrollHeight;
    return false;
  });
  const last = page.locator(`[data-archive-task="${errand(1)}"]`);
  await last.click({ modifiers: ["Shift"] });
  await last.and(page.locator("[data-selected]")).waitFor();
  assert.ok((await drawnTasks(page)).length < 60, "scrolled to the end, still only the rows in view");
  await page.evaluate(() => (document.querySelector("[data-archive]").scrollTop = 0));
  await page.waitForFunction((n) => document.querySelector("[data-archive-bulk]")?.textContent.startsWith(`${n} selected`), kTasks - 1);
  assert.deepEqual(problems, []);
  await context.close();
});
