// The context list in Chromium against a real command host: the folder tree, clicks and drags
// with the mouse, touch, the dock as a drop target, edge scrolling, the list's width and the
// folder dialogs.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

/** Ids by name: the folders Travel › Coast and Garden, and contexts in and out of them. */
const ids = {};
let seeded;

async function seedOnce() {
  const folder = async (name, parent) =>
    (ids[name] = (await ask("folder_create", { input: parent ? { name, parent_id: ids[parent] } : { name } })).id);
  const context = async (title, folderName) => {
    const made = await ask("context_create", { input: folderName ? { title, folder_id: ids[folderName] } : { title } });
    ids[title] = made.id;
  };
  await folder("Travel");
  await folder("Coast", "Travel");
  await folder("Garden");
  await context("Harbour walk", "Coast");
  await context("Seed order", "Garden");
  await context("Loose ends");
  await context("Kettle repair");
}

async function openList(options = {}) {
  await (seeded ??= seedOnce());
  const opened = await shared.harness.open("/index.html", options);
  await opened.page.locator('aside[aria-label="Contexts"] [data-context-tree]').waitFor();
  await opened.page.locator('[data-context-row]').first().waitFor();
  return opened;
}

const row = (page, title) => page.locator(`[data-context-row="${ids[title]}"] > button`);
const folderButton = (page, name) => page.locator(`[data-folder-row="${name}"] > div > button`).first();

test("the tree shows the folders and top-level contexts", async () => {
  const { page, problems, context } = await openList();
  await folderButton(page, "Travel").click();
  await folderButton(page, "Coast").click();
  await row(page, "Harbour walk").waitFor();
  await page.screenshot({ path: artifactPath("context-list-tree.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

const center = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};
const activeRow = (page) => page.locator("[data-context-row][data-selected]");
const ghost = (page) => page.locator("[data-drag-ghost]");

/** Presses on `from`, moves to `to` in steps, and leaves the button held. */
async function pressAndMove(page, from, to, steps = 8) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
}

test("a press and release within 5 pixels is a click; beyond it the click is swallowed", async () => {
  const { page, problems, context } = await openList();
  const kettle = await center(row(page, "Kettle repair"));
  await pressAndMove(page, kettle, { x: kettle.x + 3, y: kettle.y + 4 });
  await page.mouse.up();
  await page.waitForFunction((id) => document.querySelector(`[data-context-row="${id}"][data-selected]`), ids["Kettle repair"]);

  const loose = await center(row(page, "Loose ends"));
  await pressAndMove(page, loose, { x: loose.x + 40, y: loose.y + 3 });
  await ghost(page).waitFor();
  await page.mouse.up();
  await ghost(page).waitFor({ state: "detached" });
  await page.waitForTimeout(100);
  assert.equal(await activeRow(page).getAttribute("data-context-row"), ids["Kettle repair"], "the drag made nothing active");
  assert.deepEqual(problems, []);
  await context.close();
});

test("hovering a closed folder for 500 ms while dragging opens it, a shorter hover does not", async () => {
  const { page, problems, context } = await openList();
  const garden = page.locator('[data-folder-row="Garden"]');
  const loose = await center(row(page, "Loose ends"));
  const target = await center(folderButton(page, "Garden"));
  await pressAndMove(page, loose, target);
  await page.waitForTimeout(200);
  // Away before the time is up, then back for longer.
  await page.mouse.move(loose.x, loose.y + 2, { steps: 3 });
  await page.waitForTimeout(450);
  assert.equal(await garden.getAttribute("data-open"), null, "a short hover leaves it closed");
  await page.mouse.move(target.x, target.y, { steps: 3 });
  await page.waitForFunction(() => document.querySelector('[data-folder-row="Garden"][data-open]'), null, { timeout: 2000 });
  await page.keyboard.press("Escape");
  await page.mouse.up();
  assert.deepEqual(problems, []);
  await context.close();
});

test("Escape during a drag drops nothing and swallows the click that follows", async () => {
  const { page, problems, context } = await openList();
  const loose = await center(row(page, "Loose ends"));
  const target = await center(folderButton(page, "Garden"));
  await pressAndMove(page, loose, target);
  await page.locator('[data-folder-row="Garden"] [data-drop-look="hovered"]').waitFor();
  await page.keyboard.press("Escape");
  await ghost(page).waitFor({ state: "detached" });
  await page.mouse.up();
  await page.waitForTimeout(300);
  const stored = await ask("context_get", { id: ids["Loose ends"] });
  assert.equal(stored.folder_id, null);
  assert.equal(await row(page, "Loose ends").locator("xpath=..").getAttribute("data-selected"), null, "the release was no click");
  assert.deepEqual(problems, []);
  await context.close();
});

test("a touch press never starts a drag", async () => {
  const { page, problems, context } = await openList();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });
  const loose = await center(row(page, "Loose ends"));
  const touch = (type, x, y) =>
    cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }] });
  await touch("touchStart", loose.x, loose.y);
  for (let i = 1; i <= 6; i++) await touch("touchMove", loose.x + i * 10, loose.y);
  await page.waitForTimeout(100);
  assert.equal(await ghost(page).count(), 0);
  assert.equal(await page.locator("[data-drop-top]").count(), 0);
  await touch("touchEnd");
  assert.deepEqual(problems, []);
  await context.close();
});

test("a dragged context is refiled into a folder and to the top level; a refused drop says why", async () => {
  const { page, problems, context } = await openList();
  const kettle = await center(row(page, "Kettle repair"));
  await pressAndMove(page, kettle, await center(folderButton(page, "Garden")));
  await page.locator('[data-drag-ghost][data-drop-state="ok"]').waitFor();
  assert.match(await ghost(page).textContent(), /Move into Garden/);
  await page.screenshot({ path: artifactPath("context-list-drag.png") });
  await page.mouse.up();
  await page.waitForFunction(
    (id) => document.querySelector('[data-folder-row="Garden"][data-open]') && document.querySelector(`[data-in-folder="Garden"] [data-context-row="${id}"]`),
    ids["Kettle repair"],
  );
  assert.equal((await ask("context_get", { id: ids["Kettle repair"] })).folder_id, ids.Garden);

  // Into the folder it is in: refused, nothing sent; a folder into its own subfolder: refused with the reason.
  await pressAndMove(page, await center(row(page, "Kettle repair")), await center(folderButton(page, "Garden")));
  await page.locator('[data-drag-ghost][data-drop-state="no"]').waitFor();
  await page.keyboard.press("Escape");
  await page.mouse.up();
  await folderButton(page, "Travel").click();
  await pressAndMove(page, await center(folderButton(page, "Travel")), await center(folderButton(page, "Coast")));
  await page.locator('[data-drag-ghost][data-drop-state="no"]').waitFor();
  assert.match(await ghost(page).textContent(), /A folder cannot go inside itself or one of its own folders/);
  await page.mouse.up();

  // Back to the top level through the zone that stands in for the header while dragging.
  const from = await center(row(page, "Kettle repair"));
  await pressAndMove(page, from, { x: from.x + 30, y: from.y });
  const top = page.locator("[data-drop-top]");
  await top.waitFor();
  const zone = await center(top);
  await page.mouse.move(zone.x, zone.y, { steps: 4 });
  await page.locator('[data-drop-top][data-drop-look="hovered"]').waitFor();
  await page.mouse.up();
  await page.locator("[data-toast]").filter({ hasText: "Moved “Kettle repair” to the top level." }).waitFor();
  assert.equal((await ask("context_get", { id: ids["Kettle repair"] })).folder_id, null);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a context dropped on a dock zone opens there; a folder cannot be dropped on the dock", async () => {
  const { page, problems, context } = await openList();
  await page.waitForFunction(() => window.__morDock?.groups.length === 1);
  const dock = await page.locator("[data-workspace]").boundingBox();
  const right = { x: dock.x + dock.width - 30, y: dock.y + dock.height / 2 };
  await pressAndMove(page, await center(folderButton(page, "Garden")), right, 10);
  await page.waitForTimeout(100);
  assert.equal(await page.locator("[data-dock-drop]").count(), 0, "no dock preview for a folder");
  await page.mouse.up();

  await pressAndMove(page, await center(row(page, "Loose ends")), right, 10);
  await page.locator('[data-dock-drop="right"]').waitFor();
  assert.match(await ghost(page).textContent(), /Open on the right/);
  // The listener is in place before the release: an event sent before it would be missed for good.
  await page.evaluate(() => window.addEventListener("mor:context-dropped", () => (window.__contextDropped = true), { once: true }));
  await page.mouse.up();
  await page.waitForFunction(() => window.__contextDropped === true);
  await page.waitForFunction(() => window.__morDock.groups.length === 2);
  await page.locator(`[data-context-panel="${ids["Loose ends"]}"]`).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("with the window narrowed until the room left is below 220 pixels, the list stays 220 pixels wide", async () => {
  const { page, problems, context } = await openList({ viewport: { width: 560, height: 700 } });
  const list = await page.locator('aside[aria-label="Contexts"]').boundingBox();
  assert.equal(Math.round(list.width), 220);
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.waitForFunction(() => document.querySelector("aside[data-sidebar]").getBoundingClientRect().width > 260);
  const handle = page.getByRole("separator", { name: "Width of the context list" });
  assert.equal(await handle.getAttribute("aria-valuenow"), "272");
  await handle.focus();
  await page.keyboard.press("ArrowRight");
  await page.waitForFunction(() => document.querySelector('[role="separator"][aria-valuenow="288"]'));
  await page.keyboard.press("Home");
  await page.waitForFunction(() => document.querySelector('[role="separator"][aria-valuenow="220"]'));
  await handle.dblclick();
  await page.waitForFunction(() => document.querySelector('[role="separator"][aria-valuenow="272"]'));
  assert.deepEqual(problems, []);
  await context.close();
});

/** Opens a row's menu and picks an entry. */
async function pick(page, trigger, entry) {
  await trigger.click();
  await page.getByRole("menuitem", { name: entry }).click();
}
const toastWith = (page, text) => page.locator("[data-toast]").filter({ hasText: text }).waitFor();
const folderMenu = (page, name) => page.locator(`[data-folder-row="${name}"] > div`).first().getByRole("button", { name: "Folder actions" });

test("a dialog asked for at once after start, while its code is still on its way, opens when the code arrives", async () => {
  const { page, problems, context } = await openList();
  let requested;
  const asked = new Promise((resolve) => (requested = resolve));
  let release;
  const held = new Promise((resolve) => (release = resolve));
  // The folder-name dialog's code is held back until the press has been made.
  await context.route(/\/assets\/NamingDialogs-[^/]*\.js$/, async (route) => {
    requested();
    await held;
    await route.continue();
  });
  await page.getByRole("button", { name: "New folder" }).click();
  await asked;
  assert.equal(await page.getByRole("dialog").count(), 0, "no dialog before its code is in");
  release();
  const name = page.getByRole("textbox", { name: "Folder name" });
  await name.waitFor();
  await name.press("Escape");
  await page.getByRole("dialog").waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await context.close();
});

test("folders are created, renamed, filled, archived and deleted through the dialogs", async () => {
  const { page, problems, context } = await openList();
  await page.getByRole("button", { name: "New folder" }).click();
  const name = page.getByRole("textbox", { name: "Folder name" });
  await name.fill("Workshop");
  await name.press("Enter");
  await toastWith(page, "Created “Workshop”.");
  await page.locator('[data-folder-row="Workshop"]').waitFor();

  await pick(page, folderMenu(page, "Workshop"), "Rename…");
  assert.equal(await name.inputValue(), "Workshop");
  await name.fill("garden");
  await page.getByRole("button", { name: "Rename" }).click();
  const refusal = page.locator('[data-dialog] [role="alert"]');
  await refusal.waitFor();
  assert.match(await refusal.textContent(), /already a folder called/);
  assert.equal(await name.inputValue(), "garden", "the typed name stays");
  await name.fill("Studio");
  await page.getByRole("button", { name: "Rename" }).click();
  await toastWith(page, "Renamed.");
  await page.locator('[data-folder-row="Studio"]').waitFor();

  await pick(page, page.getByRole("button", { name: "Actions for Loose ends" }), "Move to folder…");
  const places = page.getByRole("list", { name: "Places to move to" });
  assert.equal(await places.locator('[data-place="top"]').getAttribute("title"), "It is already here");
  await places.getByRole("button", { name: "Studio" }).click();
  await toastWith(page, "Moved “Loose ends” to Studio.");
  assert.equal((await ask("context_get", { id: ids["Loose ends"] })).folder_id, await folderId("Studio"));

  await pick(page, folderMenu(page, "Studio"), "Delete…");
  await page.getByRole("dialog", { name: "This folder is not empty" }).waitFor();
  await page.getByRole("button", { name: "Archive folder instead…" }).click();
  const archiveDialog = page.getByRole("dialog", { name: "Archive this folder?" });
  assert.match(await archiveDialog.textContent(), /1 context will leave your Working list/);
  await archiveDialog.getByRole("button", { name: "Archive", exact: true }).click();
  await toastWith(page, "Archived “Studio” with 1 context. You can restore it from the Archive.");
  await page.locator('[data-folder-row="Studio"]').waitFor({ state: "detached" });

  await page.getByRole("button", { name: "New folder" }).click();
  await name.fill("Spare");
  await page.getByRole("button", { name: "Create" }).click();
  await pick(page, folderMenu(page, "Spare"), "Delete…");
  await page.getByRole("dialog", { name: "Delete this folder?" }).getByRole("button", { name: "Delete folder" }).click();
  await toastWith(page, "Deleted the empty folder “Spare”.");
  await page.locator('[data-folder-row="Spare"]').waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await context.close();
});

test("a row's menu opens from the keyboard", async () => {
  const { page, problems, context } = await openList();
  await row(page, "Kettle repair").focus();
  await page.keyboard.press("Tab");
  await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Actions for Kettle repair");
  await page.keyboard.press("Enter");
  await page.getByRole("menuitem", { name: "Open beside" }).waitFor();
  await page.keyboard.press("Escape");
  assert.deepEqual(problems, []);
  await context.close();
});

async function folderId(name) {
  const folders = await ask("folder_list");
  return folders.find((f) => f.name === name)?.id;
}

test("dragging near the list's bottom edge scrolls it", async () => {
  for (let i = 1; i <= 24; i++) await ask("context_create", { input: { title: `Errand ${i}` } });
  const { page, problems, context } = await openList({ viewport: { width: 1200, height: 420 } });
  const area = page.locator("[data-drag-scroll]");
  await page.waitForFunction(() => {
    const el = document.querySelector("[data-drag-scroll]");
    return el.scrollHeight > el.clientHeight + 200;
  });
  const box = await area.boundingBox();
  const first = await center(page.locator("[data-drag-scroll] [data-context-row] > button").first());
  await pressAndMove(page, first, { x: first.x, y: box.y + box.height - 4 }, 10);
  await page.waitForFunction(() => document.querySelector("[data-drag-scroll]").scrollTop > 60);
  await page.keyboard.press("Escape");
  await page.mouse.up();
  assert.deepEqual(problems, []);
  await context.close();
});

test("the rail's list button hides and shows the list, and from another view goes to Working with it shown", async () => {
  const { page, problems, context } = await openList();
  const list = page.locator('aside[aria-label="Contexts"]');
  const toggle = page.locator("[data-sidebar-toggle]");
  await toggle.click();
  await page.waitForFunction(() => document.querySelector("aside[data-sidebar]").hasAttribute("data-hidden"));
  assert.equal(await toggle.getAttribute("aria-label"), "Show the context list");
  // The dock takes the room the list gave up.
  await page.waitForFunction(() => {
    const main = document.querySelector("main").getBoundingClientRect();
    const dock = document.querySelector(".dv-dockview").getBoundingClientRect();
    return dock.left === main.left && dock.width === main.width;
  });
  await toggle.click();
  await page.waitForFunction(() => !document.querySelector("aside[data-sidebar]").hasAttribute("data-hidden"));
  const listBox = await list.boundingBox();
  const dockBox = await page.locator(".dv-dockview").boundingBox();
  assert.equal(dockBox.x, listBox.x + listBox.width);
  assert.equal(await list.evaluate((e) => getComputedStyle(e).borderRightWidth), "1px");
  await toggle.click();
  await page.locator('[data-view-button="inbox"]').click();
  await page.locator("[data-sidebar-mark]").click();
  await page.locator('[data-view-button="working"][aria-current="page"]').waitFor();
  await page.waitForFunction(() => !document.querySelector("aside[data-sidebar]").hasAttribute("data-hidden"));
  assert.equal(await list.getAttribute("inert"), null);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a long list mounts only the rows in view; Tab walks on past them and a drag reaches a folder scrolled into view", async () => {
  const pantry = (await ask("folder_create", { input: { name: "Pantry" } })).id;
  for (let i = 1; i <= 160; i++) await ask("context_create", { input: { title: `Chore ${String(i).padStart(3, "0")}` } });
  const { page, problems, context } = await openList({ viewport: { width: 1200, height: 600 } });
  const drawn = () => page.evaluate(() => [...document.querySelectorAll("[data-drag-scroll] [data-window-row]")].map((r) => Number(r.dataset.windowRow)));
  const first = await drawn();
  assert.ok(first.length > 5 && first.length < 60, `${first.length} rows mounted of more than 160`);
  await page.screenshot({ path: artifactPath("context-list-windowed.png") });

  // Tab from the first row on: the focus goes on past the rows first drawn, and is in view.
  await page.locator("[data-drag-scroll] [data-window-row] button").first().focus();
  for (let i = 0; i < 100; i++) await page.keyboard.press("Tab");
  const focus = await page.evaluate(() => {
    const row = document.activeElement?.closest("[data-window-row]");
    const area = document.querySelector("[data-drag-scroll]").getBoundingClientRect();
    const box = document.activeElement.getBoundingClientRect();
    return { row: row ? Number(row.dataset.windowRow) : -1, inView: box.top >= area.top - 1 && box.bottom <= area.bottom + 1 };
  });
  assert.ok(focus.row > Math.max(...first), `the focus reached row ${focus.row}, past ${Math.max(...first)}`);
  assert.ok(focus.inView, "the focused row is scrolled into view");

  // From the list's end, a dragged context is carried up to a folder that comes into view on the way.
  const area = page.locator("[data-drag-scroll]");
  // Rows are measured as they are drawn, so the end may move on while the list scrolls there.
  await page.waitForFunction(() => {
    const el = document.querySelector("[data-drag-scroll]");
    if (el.scrollTop > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 1) return true;
    el.scrollTop = el.scrollHeight;
    return false;
  });
  // The last row of the list, whichever context that is.
  const lastId = await page.evaluate(() => [...document.querySelectorAll("[data-drag-scroll] [data-context-row]")].at(-1).dataset.contextRow);
  const last = page.locator(`[data-context-row="${lastId}"] > button`);
  await last.waitFor();
  const box = await area.boundingBox();
  const from = await center(last);
  await pressAndMove(page, from, { x: from.x, y: box.y + 4 }, 10);
  await page.waitForFunction(() => document.querySelector("[data-drag-scroll]").scrollTop === 0, null, { timeout: 20000 });
  const shelf = await center(folderButton(page, "Pantry"));
  await page.mouse.move(shelf.x, shelf.y, { steps: 4 });
  await page.locator('[data-drag-ghost][data-drop-state="ok"]').waitFor();
  await page.mouse.up();
  await page.waitForFunction(
    (id) => document.querySelector('[data-folder-row="Pantry"][data-open]') && document.querySelector(`[data-in-folder="Pantry"] [data-context-row="${id}"]`),
    lastId,
  );
  assert.equal((await ask("context_get", { id: lastId })).folder_id, pantry);
  assert.deepEqual(problems, []);
  await context.close();
});
