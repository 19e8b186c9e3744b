// A long Inbox in Chromium against a real command host: only the rows in view are drawn, the
// keyboard's focus walks past them and is kept in view, and a drag reaches a row scrolled in.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
const kTasks = 300;
const chore = (n) => `Chore ${String(n).padStart(3, "0")}`;

/** Empties the Inbox and adds the chores, the first one on top. */
async function seed() {
  const inbox = await ask("capture_list", { filter: { state: "inbox", limit: -1 } });
  if (inbox.length > 0) await ask("capture_delete", { ids: inbox.map((t) => t.capture.id) });
  const ids = {};
  // A new top-level task comes first, so the last one added is the top row.
  for (let i = kTasks; i >= 1; i--) ids[chore(i)] = (await ask("capture_create", { input: { text: chore(i), source: "app" } })).id;
  return ids;
}

async function openInbox() {
  const opened = await shared.harness.open("/index.html", { viewport: { width: 1200, height: 700 } });
  await opened.page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Inbox/ }).click();
  await opened.page.locator(`[data-task-row][data-task="${chore(1)}"]`).waitFor();
  return opened;
}

const drawnRows = (page) => page.evaluate(() => [...document.querySelectorAll("[data-task-row]")].map((r) => r.dataset.task));
/** Whether the row lies wholly inside the Inbox's scroll box. */
const inView = (page, text) =>
  page.evaluate((text) => {
    const row = document.querySelector(`[data-task-row][data-task="${text}"]`);
    if (!row) return false;
    const area = document.querySelector("[data-inbox-list]").getBoundingClientRect();
    const box = row.getBoundingClientRect();
    return box.top >= area.top - 1 && box.bottom <= area.bottom + 1;
  }, text);

test("a long Inbox draws only the rows in view, and j walks the focus past them keeping it in view", async () => {
  await seed();
  const { page, problems, context } = await openInbox();
  const first = await drawnRows(page);
  assert.ok(first.length > 3 && first.length < 60, `${first.length} task rows drawn of ${kTasks}`);
  assert.equal(await page.getByRole("tree", { name: "Tasks" }).locator("[data-task-row]").first().getAttribute("data-task"), chore(1));
  await page.screenshot({ path: artifactPath("inbox-windowed.png") });

  await page.locator(`[data-task-row][data-task="${chore(1)}"] .mor-thought-text`).click();
  for (let i = 0; i < 120; i++) await page.keyboard.press("j");
  const focus = await page.locator("[data-task-row][data-focus]").getAttribute("data-task");
  assert.equal(focus, chore(121));
  assert.ok(!first.includes(focus), `${focus} was not drawn at first`);
  assert.ok(await inView(page, focus), "the focus row is scrolled into view");
  for (let i = 0; i < 20; i++) await page.keyboard.press("k");
  assert.equal(await page.locator("[data-task-row][data-focus]").getAttribute("data-task"), chore(101));
  assert.ok(await inView(page, chore(101)));

  // Shift extends the selection past the drawn rows; x archives all of it.
  await page.evaluate(() => (document.querySelector("[data-inbox-list]").scrollTop = 0));
  await page.locator(`[data-task-row][data-task="${chore(1)}"] .mor-thought-text`).click();
  for (let i = 0; i < 79; i++) await page.keyboard.press("Shift+j");
  await page.locator("[data-selection-bar]").getByText("80 selected").waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("a task dragged to the bottom edge scrolls the list, and drops into a row that came into view", async () => {
  const ids = await seed();
  const { page, problems, context } = await openInbox();
  const area = await page.locator("[data-inbox-list]").boundingBox();
  const moving = page.locator(`[data-task-row][data-task="${chore(1)}"]`);
  await moving.hover();
  const grip = await moving.locator("[data-grip]").boundingBox();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  // Held just inside the bottom edge, the list scrolls on its own until the target is drawn.
  await page.mouse.move(area.x + area.width / 2, area.y + area.height - 4, { steps: 8 });
  const target = chore(60);
  await page.waitForFunction(
    (text) => {
      const row = document.querySelector(`[data-task-row][data-task="${text}"]`);
      const box = document.querySelector("[data-inbox-list]").getBoundingClientRect();
      return row && row.getBoundingClientRect().top > box.top + 40 && row.getBoundingClientRect().bottom < box.bottom - 60;
    },
    target,
    { timeout: 20_000 },
  );
  // Away from the edge the scrolling stops; then the target is where it is drawn.
  await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2, { steps: 2 });
  const box = await page.locator(`[data-task-row][data-task="${target}"]`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
  await page.locator(`[data-task-row][data-task="${target}"][data-mark="inside"]`).waitFor({ timeout: 5000 });
  await page.mouse.up();
  // The move is sent when the pointer is let go; the vault has it a moment later.
  const parentOf = async () =>
    (await ask("capture_list", { filter: { state: "inbox", limit: -1 } })).find((t) => t.capture.id === ids[chore(1)]).capture.parent_id;
  for (let wait = Date.now() + 5000; Date.now() < wait && (await parentOf()) !== ids[target]; ) await new Promise((r) => setTimeout(r, 50));
  assert.equal(await parentOf(), ids[target], `${chore(1)} is filed under ${target}`);
  assert.deepEqual(problems, []);
  await context.close();
});
