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
