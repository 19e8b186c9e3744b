// The work timer in the title bar, in Chromium against a real command host:
// starting, the ticking clock, pausing, resuming, switching mode, stopping,
// and the note after the host was killed while a session ran.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = shared.ask;

async function openMain() {
  const opened = await shared.harness.open("/index.html");
  await opened.page.locator(".mor-titlebar .mor-timer button").waitFor();
  return opened;
}

const timerButton = (page) => page.locator(".mor-timer button");
const menu = (page) => page.locator('[role=menu][aria-label="Work timer"]');
const line = (page) => menu(page).locator("[data-value=timer-line]");

test("the timer starts, ticks, pauses, resumes, switches and stops from its menu", async () => {
  const { page, problems } = await openMain();
  const button = timerButton(page);
  assert.equal(await button.getAttribute("aria-label"), "Work timer");
  assert.equal(await button.getAttribute("data-timer"), "idle");

  await button.click();
  await menu(page).waitFor();
  assert.equal(await line(page).textContent(), "Not tracking");
  await page.getByRole("menuitem", { name: "Start Deep Work" }).click();
  // The menu stays open and follows the session.
  await page.getByRole("menuitem", { name: "Pause" }).waitFor();
  assert.match(await line(page).textContent(), /^Deep Work · running\d+:\d\d$/);
  assert.equal(await button.getAttribute("data-timer"), "running");
  assert.equal(await button.getAttribute("data-mode"), "deep");
  assert.equal(await page.getByRole("menuitemradio", { name: "Deep Work" }).getAttribute("aria-checked"), "true");

  const elapsed = button.locator("[data-value=elapsed]");
  const first = await elapsed.textContent();
  await page.waitForFunction(
    (shown) => document.querySelector(".mor-timer [data-value=elapsed]")?.textContent !== shown,
    first,
    { timeout: 5000 },
  );
  assert.match(await elapsed.textContent(), /^00:00:0\d$/);
  await page.screenshot({ path: artifactPath("work-timer-menu.png") });

  await page.getByRole("menuitem", { name: "Pause" }).click();
  await page.getByRole("menuitem", { name: "Resume" }).waitFor();
  assert.equal(await button.getAttribute("data-timer"), "paused");
  assert.match(await line(page).textContent(), /^Deep Work · paused/);
  await page.getByRole("menuitem", { name: "Resume" }).click();
  await page.getByRole("menuitem", { name: "Pause" }).waitFor();
  assert.equal(await button.getAttribute("data-timer"), "running");

  // Picking Shallow Work while Deep Work is paused switches at once.
  await page.getByRole("menuitem", { name: "Pause" }).click();
  await page.getByRole("menuitem", { name: "Resume" }).waitFor();
  await page.getByRole("menuitemradio", { name: "Shallow Work" }).click();
  await page.locator('.mor-timer button[data-mode="shallow"][data-timer="running"]').waitFor();
  const status = await ask("work_status");
  assert.equal(status.current.mode, "shallow");
  assert.equal(status.last.mode, "deep");
  assert.equal(status.last.stop_reason, "switched");
  assert.equal(status.current.started_at, status.last.ended_at);

  await page.getByRole("menuitem", { name: "Stop" }).click();
  await page.getByRole("menuitem", { name: "Start Shallow Work" }).waitFor();
  assert.equal(await line(page).textContent(), "Not tracking");
  assert.equal(await button.getAttribute("data-timer"), "idle");
  const totals = menu(page).locator("[data-total]");
  assert.deepEqual(await totals.evaluateAll((spans) => spans.map((s) => s.dataset.total)), [
    "Deep Work",
    "Shallow Work",
    "Total",
  ]);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("after the host was killed while a session ran, the menu tells when it was stopped", async () => {
  await ask("work_start", { mode: "deep" });
  await shared.harness.crashAndRestartHost();
  const status = await ask("work_status");
  assert.equal(status.current, null);
  assert.equal(status.last.stop_reason, "recovered");

  const { page, problems } = await openMain();
  assert.equal(await timerButton(page).getAttribute("data-timer"), "idle");
  await timerButton(page).click();
  const note = menu(page).locator("[data-value=recovery-note]");
  await note.waitFor();
  assert.match(await note.textContent(), /^Deep Work was stopped at .+: the app had closed without quitting\.$/);
  await page.screenshot({ path: artifactPath("work-timer-recovered.png") });
  // Starting another session takes the note away.
  await page.getByRole("menuitem", { name: "Start Deep Work" }).click();
  await page.getByRole("menuitem", { name: "Pause" }).waitFor();
  assert.equal(await note.count(), 0);
  assert.deepEqual(problems, []);
  await page.context().close();
});
