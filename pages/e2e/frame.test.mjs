// The main window's frame in Chromium against a real command host: the dock
// fitting the window, maximizing a group, dialogs and menus, the Settings
// dialog's commands, the title bar's window buttons and the themes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { artifactPath, startHarness } from "./harness.mjs";

let harness;
/** Context ids by title, made once for every test. */
const contexts = {};

before(async () => {
  harness = await startHarness();
  for (const title of ["Alpha", "Beta"]) contexts[title] = (await ask("context_create", { input: { title } })).id;
});

after(async () => {
  const exit = await harness?.close();
  if (exit) assert.equal(exit.code, 0, `the command host exited badly: ${harness.host.stderr}`);
});

/** The host's answer to a call of the test's own; a rejection fails the test. */
async function ask(cmd, args = {}) {
  const reply = await harness.host.request({ cmd, args });
  assert.ok("ok" in reply, `${cmd} was refused: ${JSON.stringify(reply.error)}`);
  return reply.ok;
}

const panelId = (n) => `p_${n.toString(16).padStart(16, "0")}`;
const kPrimary = panelId(1);

/** A saved workspace: an empty primary panel, then one panel for each context named. */
function savedWorkspace(titles) {
  const instances = { [kPrimary]: { id: kPrimary, type: "context", subject: null, state: {} } };
  titles.forEach((title, i) => {
    const id = panelId(i + 2);
    instances[id] = { id, type: "context", subject: { kind: "context", id: contexts[title] }, state: {} };
  });
  return {
    v: 2,
    instances,
    roles: { primary: kPrimary, composer: kPrimary },
    layout: null,
    closed: [],
    sidebar: { visible: true, width: 272 },
  };
}

/** The main page with the panels of `titles` beside the primary one, once its dock is drawn. */
async function openFrame({ titles = [], viewport, storage = {} } = {}) {
  const opened = await harness.open("/index.html", {
    viewport,
    storage: { "mor.workspace": JSON.stringify(savedWorkspace(titles)), ...storage },
  });
  const { page } = opened;
  await page.locator('nav[aria-label="Primary"]').waitFor();
  await page.locator(".mor-titlebar").waitFor();
  await page.waitForFunction(
    (n) => window.__morDock?.groups.filter((g) => g.includes(":shown:")).length === n,
    1 + titles.length,
  );
  return opened;
}

const dockGroups = (page) => page.evaluate(() => window.__morDock.groups);
const shownCount = (groups) => groups.filter((g) => g.includes(":shown:")).length;

/** The header row of the group that holds the panel. */
const groupHeader = (page, id) => page.locator(`.dv-tabs-and-actions-container:has([data-panel-tab="${id}"])`);

test("a narrow window collapses the group that holds no role panel, and widening brings it back", async () => {
  const wide = { width: 1700, height: 800 };
  const { page, problems, context } = await openFrame({ titles: ["Alpha", "Beta"], viewport: wide });
  // The panel added last is the active one; Alpha's holds neither the primary nor the composer panel.
  const alpha = panelId(2);
  const beta = panelId(3);
  await page.setViewportSize({ width: 1000, height: 800 });
  const chip = page.locator(`[data-collapsed-strip] [data-collapsed-chip="${alpha}"][data-auto]`);
  await chip.waitFor();
  assert.match(await chip.textContent(), /Alpha.*no room/);
  assert.equal(
    await chip.getAttribute("title"),
    "Collapsed because the window is too narrow for it. It comes back when there is room, or click to show it now",
  );
  assert.equal(await page.locator(`[data-collapsed-chip="${beta}"]`).count(), 0, "the active group stays");
  const narrow = await page.evaluate(() => window.__morDock);
  assert.ok(narrow.width + 1 >= narrow.minWidth, `the dock (${narrow.width}) is below ${narrow.minWidth}`);
  assert.ok(shownCount(narrow.groups) < 3, narrow.groups.join(" "));

  await page.setViewportSize(wide);
  await page.locator("[data-collapsed-strip]").waitFor({ state: "detached" });
  await page.waitForFunction(() => window.__morDock.groups.every((g) => g.includes(":shown:")));
  assert.equal(shownCount(await dockGroups(page)), 3);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a group fills the dock and goes back, by its button and by Ctrl+Shift+M", async () => {
  const { page, problems, context } = await openFrame({ titles: ["Alpha"] });
  const alpha = panelId(2);
  const button = groupHeader(page, alpha).locator(".mor-group-action[aria-pressed]");
  assert.equal(await button.getAttribute("aria-label"), "Maximize this panel");
  assert.equal(await button.getAttribute("title"), "Fill the workspace (Ctrl+Shift+M)");
  const dockWidth = await page.evaluate(() => window.__morDock.width);

  // Maximized: one group as wide as the dock, the others drawn 0 wide or hidden ("1:shown:562x776").
  const maximized = () =>
    page.waitForFunction((full) => {
      const widths = window.__morDock.groups.map((g) => (g.includes(":shown:") ? Number(/:(\d+)x/.exec(g)[1]) : 0));
      return widths.filter((w) => w === full).length === 1 && widths.filter((w) => w === 0).length === widths.length - 1;
    }, dockWidth);
  const restored = () =>
    page.waitForFunction(() => window.__morDock.groups.every((g) => g.includes(":shown:") && !/:0x/.test(g)));

  await button.click();
  await maximized();
  // The page holds an element's title while the pointer rests on it (it draws the tooltip itself).
  await page.mouse.move(0, 0);
  assert.equal(await button.getAttribute("aria-pressed"), "true");
  assert.equal(await button.getAttribute("aria-label"), "Put this panel back");
  assert.equal(await button.getAttribute("title"), "Put it back (Ctrl+Shift+M)");
  // The button kept the focus; the shortcut works from anywhere outside a text field.
  await page.keyboard.press("Control+Shift+M");
  await restored();
  assert.equal(await button.getAttribute("aria-pressed"), "false");
  assert.equal((await dockGroups(page)).length, 2);
  // Without a panel named, the shortcut works on the active group.
  await page.keyboard.press("Control+Shift+M");
  await maximized();
  await page.keyboard.press("Control+Shift+M");
  await restored();
  assert.deepEqual(problems, []);
  await context.close();
});

test("the page's tooltip shows a title and goes when its element moves or is removed", async () => {
  const { page, problems, context } = await openFrame({ titles: ["Alpha"] });
  const tooltip = page.locator("[role=tooltip][data-tooltip]");
  const button = groupHeader(page, panelId(2)).locator(".mor-group-action[aria-pressed]");
  await button.hover();
  await tooltip.filter({ hasText: "Fill the workspace (Ctrl+Shift+M)" }).waitFor();
  // The web view's own tooltip is kept away; the button keeps its name.
  assert.equal(await button.getAttribute("title"), "");
  assert.equal(await button.getAttribute("aria-label"), "Maximize this panel");
  const tip = await tooltip.boundingBox();
  const under = await button.boundingBox();
  assert.ok(tip.y >= under.y + under.height, "the tooltip is under its button");
  await page.mouse.move(0, 0);
  await tooltip.waitFor({ state: "detached" });
  assert.equal(await button.getAttribute("title"), "Fill the workspace (Ctrl+Shift+M)");

  // Its element moves (the window narrows, the dock lays out again): the tooltip goes.
  await button.hover();
  await tooltip.waitFor();
  await page.setViewportSize({ width: 900, height: 800 });
  await tooltip.waitFor({ state: "detached" });
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.mouse.move(0, 0);

  // Its element is removed (a thought deleted elsewhere takes its row away): the tooltip goes.
  const made = await ask("entry_add", { input: { context_id: contexts.Alpha, kind: "thought", body: "Tooltip row", parent_id: null } });
  const row = page.locator(`[data-entry="${made.id}"]`);
  await row.hover();
  const toggle = row.getByRole("button", { name: "Toggle question" });
  await toggle.hover();
  await tooltip.filter({ hasText: "This is a question" }).waitFor();
  await ask("entry_delete", { id: made.id });
  await row.waitFor({ state: "detached" });
  await tooltip.waitFor({ state: "detached" });
  assert.equal(await tooltip.count(), 0);
  // Recently deleted is another test's: the thought comes back out of it.
  await ask("trash_restore", { entity_type: "entry", id: made.id });
  assert.deepEqual(problems, []);
  await context.close();
});

test("a dialog keeps the focus inside, closes on Escape and gives the focus back", async () => {
  const { page, problems, context } = await openFrame();
  const opener = page.locator('nav[aria-label="Primary"] button[aria-label="Settings"]');
  const dialog = page.getByRole("dialog", { name: "Settings" });
  const focusInDialog = () => page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]'));

  await opener.click();
  await dialog.waitFor();
  assert.ok(await focusInDialog(), "the dialog takes the focus");
  const seen = new Set();
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press(i % 4 === 3 ? "Shift+Tab" : "Tab");
    assert.ok(await focusInDialog(), `the focus left the dialog after ${i + 1} presses`);
    seen.add(await page.evaluate(() => document.activeElement.outerHTML.slice(0, 120)));
  }
  assert.ok(seen.size > 10, `Tab visited only ${seen.size} places`);
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  // The focus comes back a moment after the dialog has gone.
  await page.waitForFunction((el) => el === document.activeElement, await opener.elementHandle());

  // Opened by its shortcut, it closes the same way and leaves the focus where it was.
  const working = page.locator('nav[aria-label="Primary"] button', { hasText: "Working" });
  await working.focus();
  assert.ok(await working.evaluate((el) => el === document.activeElement));
  await page.keyboard.press("Control+,");
  await dialog.waitFor();
  assert.ok(await focusInDialog());
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  await page.waitForFunction((el) => el === document.activeElement, await working.elementHandle());
  assert.deepEqual(problems, []);
  await context.close();
});

test("a menu opened at the window's edge stays inside the window", async () => {
  for (const viewport of [
    { width: 1200, height: 800 },
    { width: 1100, height: 420 },
  ]) {
    const { page, problems, context } = await openFrame({ titles: ["Alpha"], viewport });
    // The right-hand group's menu button sits at the window's right edge.
    const trigger = groupHeader(page, panelId(2)).locator('.mor-group-action[aria-label="Open a panel"]');
    const box = await trigger.boundingBox();
    assert.ok(box.x + box.width > viewport.width - 80, `the button is at ${box.x}`);
    await trigger.click();
    const menu = page.locator("[data-menu]");
    await menu.waitFor();
    await page.waitForFunction(() => {
      const m = document.querySelector("[data-menu]");
      return m && getComputedStyle(m).opacity === "1";
    });
    const placed = await menu.boundingBox();
    assert.ok(placed.x >= 8 - 0.5, `left ${placed.x}`);
    assert.ok(placed.x + placed.width <= viewport.width - 8 + 0.5, `right ${placed.x + placed.width}`);
    assert.ok(placed.y >= 28 - 0.5, `top ${placed.y}`);
    assert.ok(placed.y + placed.height <= viewport.height - 8 + 0.5, `bottom ${placed.y + placed.height}`);
    assert.ok(placed.y >= box.y + box.height, "it opens below its button");
    await page.getByRole("menuitem", { name: "Open a context beside…" }).waitFor();
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    // The menu gives the focus back in a task after it is gone, as the dialog test above waits for.
    const returned = await page
      .waitForFunction((el) => el === document.activeElement, await trigger.elementHandle(), { timeout: 2000 })
      .then(() => true, () => false);
    assert.ok(returned, "the focus returns to the button");
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test("Open a context beside adds a panel for the context picked", async () => {
  const { page, problems, context } = await openFrame({ titles: ["Alpha"], viewport: { width: 1700, height: 800 } });
  await groupHeader(page, panelId(2)).locator('.mor-group-action[aria-label="Open a panel"]').click();
  await page.getByRole("menuitem", { name: "Open a context beside…" }).click();
  const picker = page.getByRole("dialog", { name: "Open a context beside this one" });
  await picker.waitFor();
  // Opened from a menu, the picker still has the focus in its search box: typing picks.
  await page.waitForFunction(() => document.activeElement?.getAttribute("role") === "combobox");
  await page.keyboard.type("Beta");
  await page.keyboard.press("Enter");
  await picker.waitFor({ state: "detached" });
  await page.waitForFunction(() => window.__morDock.groups.length === 3);
  // The workspace is saved a moment after the change.
  const saved = await page.waitForFunction(
    (n) => {
      const ws = JSON.parse(localStorage.getItem("mor.workspace") ?? "null");
      return ws && Object.keys(ws.instances).length === n && ws;
    },
    3,
  );
  const shown = Object.values((await saved.jsonValue()).instances).map((p) => p.subject?.id ?? null);
  assert.deepEqual(shown.sort(), [contexts.Alpha, contexts.Beta, null].sort());
  await page.locator(`[data-panel-tab] .mor-tab-title`, { hasText: "Beta" }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

/** The Settings dialog of a freshly opened main page. */
async function openSettings() {
  const opened = await openFrame();
  await opened.page.keyboard.press("Control+,");
  const dialog = opened.page.getByRole("dialog", { name: "Settings" });
  await dialog.locator('[data-section="global-shortcuts"] [data-shortcut="switch"]').waitFor();
  return { ...opened, dialog };
}

const toastSaying = (page, text) => page.locator("[data-toast]", { hasText: text });
const keyCaps = (row) => row.locator("kbd").allTextContents();

test("the Settings dialog changes the global shortcuts through the program", async () => {
  const { page, problems, context, dialog } = await openSettings();
  const row = (which) => dialog.locator(`[data-shortcut="${which}"]`);
  const stored = async (which) => (await ask("settings_get"))[`${which}_shortcut`];
  assert.deepEqual(await keyCaps(row("switch")), ["Ctrl", "Shift", "J"]);

  await row("switch").getByRole("button", { name: "Change" }).click();
  await row("switch").getByRole("status").waitFor();
  // Escape ends the recording, not the dialog.
  await page.keyboard.press("Escape");
  await row("switch").getByRole("status").waitFor({ state: "detached" });
  assert.equal(await dialog.count(), 1);

  await row("switch").getByRole("button", { name: "Change" }).click();
  await page.keyboard.press("Control+Shift+L");
  await toastSaying(page, "Switch shortcut is now Ctrl+Shift+L").waitFor();
  assert.equal(await stored("switch"), "Ctrl+Shift+L");
  assert.deepEqual(await keyCaps(row("switch")), ["Ctrl", "Shift", "L"]);

  // The capture shortcut may not take the other one's keys.
  await row("capture").getByRole("button", { name: "Change" }).click();
  await page.keyboard.press("Control+Shift+L");
  await page
    .locator('[data-toast][role="alert"]', {
      hasText: "Ctrl+Shift+L is already used for the other shortcut. Each shortcut does one thing.",
    })
    .waitFor();
  assert.equal(await stored("capture"), "Ctrl+Shift+Space");

  await row("switch").getByRole("button", { name: "Turn off" }).click();
  await toastSaying(page, "Switch shortcut turned off").waitFor();
  await row("switch").getByText("Off", { exact: true }).waitFor();
  assert.equal(await stored("switch"), "");

  await row("switch").getByRole("button", { name: "Reset" }).click();
  await toastSaying(page, "Switch shortcut is now Ctrl+Shift+J").waitFor();
  assert.equal(await stored("switch"), "Ctrl+Shift+J");
  assert.equal(await row("switch").getByRole("button", { name: "Reset" }).count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the Settings dialog turns launch at login on and off through the program", async () => {
  const { problems, context, dialog } = await openSettings();
  const entry = join(harness.dataDir, "config", "autostart", "app.moraine.desktop");
  const box = dialog.locator('[data-section="startup"]').getByRole("checkbox", { name: /Launch at login/ });
  await box.waitFor();
  assert.equal(await box.isChecked(), false);
  assert.equal(await box.isEnabled(), true);

  await box.click();
  await dialog.locator('[data-section="startup"] input:checked').waitFor();
  assert.equal((await ask("settings_get")).autostart, true);
  assert.ok(existsSync(entry), "the start-up entry was written");

  await box.click();
  await dialog.locator('[data-section="startup"] input:not(:checked)').waitFor();
  assert.equal((await ask("settings_get")).autostart, false);
  assert.ok(!existsSync(entry), "the start-up entry was removed");
  assert.deepEqual(problems, []);
  await context.close();
});

/** Marks a context deleted in the host's vault, as a deletion does. */
function deleteInVault(contextId, deletedAt) {
  const db = join(harness.dataDir, "vault", "moraine.db");
  const sql = `UPDATE contexts SET deleted_at = ${deletedAt} WHERE id = '${contextId}'`;
  execFileSync("sqlite3", ["-cmd", ".timeout 5000", db, sql]);
}

test("Recently deleted lists what was deleted and brings it back", async () => {
  const gone = (await ask("context_create", { input: { title: "Gone for now" } })).id;
  deleteInVault(gone, Date.now() - 60_000);
  assert.ok(!(await ask("context_list", { filter: {} })).some((c) => c.id === gone));

  const { page, problems, context, dialog } = await openSettings();
  const section = dialog.locator('[data-section="recently-deleted"]');
  const line = section.locator("li", { hasText: "Gone for now" });
  await line.waitFor();
  assert.match(await line.textContent(), /^Context\s*Gone for now/);
  await line.getByRole("button", { name: "Restore" }).click();
  await toastSaying(page, "Restored").waitFor();
  await section.getByText("Nothing deleted.").waitFor();
  assert.ok((await ask("context_list", { filter: {} })).some((c) => c.id === gone), "the context is back");
  assert.deepEqual(await ask("trash_list"), []);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the title bar's buttons ask the shell for the window operations", async () => {
  const { page, problems, context } = await openFrame();
  const calls = () => page.evaluate(() => [...window.__morShellCalls]);
  const bar = page.locator(".mor-titlebar");
  await page.waitForFunction(() => window.__morShellCalls.includes("isMaximized"));
  await page.evaluate(() => window.__morShellCalls.splice(0));

  for (const [label, op] of [
    ["Minimize", "minimize"],
    ["Maximize", "toggleMaximize"],
    ["Close", "close"],
  ]) {
    await bar.getByRole("button", { name: label, exact: true }).click();
    assert.equal((await calls()).at(-1), op);
  }
  // The stand-in's window is never maximized, so the button keeps its label.
  assert.equal(await bar.getByRole("button", { name: "Maximize", exact: true }).count(), 1);

  const drag = await bar.locator(".mor-drag").boundingBox();
  await page.mouse.move(drag.x + drag.width / 2, drag.y + drag.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  assert.equal((await calls()).at(-1), "startDrag");

  // Every resize asks again whether the window is maximized.
  await page.evaluate(() => window.__morShellCalls.splice(0));
  await page.setViewportSize({ width: 1100, height: 760 });
  await page.waitForFunction(() => window.__morShellCalls.includes("isMaximized"));

  await page.keyboard.press("Control+Equal");
  await page.waitForFunction(() => window.__morShellCalls.includes("setZoom 1.1"));
  assert.deepEqual(problems, []);
  await context.close();
});

test("the frame in each theme", async () => {
  for (const [theme, attribute, tone] of [
    ["paper-light", "paper-light", null],
    ["paper-dark", "paper-dark", null],
    ["glass", "glass", null],
    ["glass-dark", "glass", "dark"],
  ]) {
    const { page, problems, context } = await openFrame({ titles: ["Alpha"], storage: { "mor.theme": theme } });
    const root = await page.evaluate(() => ({
      theme: document.documentElement.getAttribute("data-theme"),
      tone: document.documentElement.getAttribute("data-glass-tone"),
    }));
    assert.deepEqual(root, { theme: attribute, tone }, theme);
    await page.screenshot({ path: artifactPath(`frame-${theme}.png`) });
    assert.deepEqual(problems, [], theme);
    await context.close();
  }
});
