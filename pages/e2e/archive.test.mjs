// The Archive view in Chromium against a real command host: the empty and the filled Archive,
// restoring with its notices, deleting for good, selecting tasks and searching.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
const ids = {};

const folder = async (name, parent) =>
  (ids[name] = (await ask("folder_create", { input: parent ? { name, parent_id: ids[parent] } : { name } })).id);
const context = async (title, folderName) =>
  (ids[title] = (await ask("context_create", { input: folderName ? { title, folder_id: ids[folderName] } : { title } })).id);
const task = async (text, parent) =>
  (ids[text] = (await ask("capture_create", { input: parent ? { text, source: "app", parent_id: ids[parent] } : { text, source: "app" } })).id);

let seeded;
async function seedOnce() {
  await folder("Workbench");
  await folder("Bench plans", "Workbench");
  await context("Lamp rewiring", "Bench plans");
  await ask("context_archive", { id: ids["Lamp rewiring"] });

  await folder("Old trips");
  await folder("Islands", "Old trips");
  await context("Ferry times", "Old trips");
  await context("Tide chart", "Islands");
  await ask("folder_archive", { id: ids["Old trips"] });

  await folder("Temporary");
  await context("Stray receipt", "Temporary");
  await ask("context_archive", { id: ids["Stray receipt"] });
  await ask("folder_archive", { id: ids.Temporary });

  await folder("Recipes");
  await context("Bread starter", "Recipes");
  await ask("folder_archive", { id: ids.Recipes });
  await folder("Recipes");

  await folder("Scrap");
  await ask("folder_archive", { id: ids.Scrap });

  await task("Oil the hinges");
  await task("Sort the screws");
  await task("Small ones first", "Sort the screws");
  await task("Label the jars");
  await ask("capture_update", { id: ids["Label the jars"], patch: { step: "done" } });
  await ask("capture_dismiss", { ids: [ids["Oil the hinges"], ids["Sort the screws"], ids["Label the jars"]] });
}

async function openArchive(options = {}) {
  const opened = await shared.harness.open("/index.html", options);
  const { page } = opened;
  await page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Archive/ }).click();
  await page.locator("[data-archive-view]").waitFor();
  return opened;
}

const toastWith = (page, text) => page.locator("[data-toast]").filter({ hasText: text }).waitFor();
const contextRow = (page, title) => page.locator(`[data-archive-context="${title}"]`);
const folderRow = (page, name) => page.locator(`[data-archive-folder="${name}"]`).first();
const taskRow = (page, text) => page.locator(`[data-archive-task="${text}"]`);

test("an empty Archive says so and offers no search", async () => {
  const { page, problems, context: browser } = await openArchive();
  await page.getByText("Nothing is archived.").waitFor();
  assert.equal(await page.getByRole("searchbox", { name: "Search the Archive" }).count(), 0);
  await page.screenshot({ path: artifactPath("archive-empty.png") });
  assert.deepEqual(problems, []);
  await browser.close();
});

test("the filled Archive lists folders as branches, loose contexts with their place, and tasks", async () => {
  await (seeded ??= seedOnce());
  const { page, problems, context: browser } = await openArchive();
  await page.locator("[data-archive-counts]").waitFor();
  assert.equal(await page.locator("[data-archive-counts]").textContent(), "5 contexts · 5 archived folders · 4 Inbox tasks");
  assert.match(await contextRow(page, "Lamp rewiring").textContent(), /From Workbench \/ Bench plans/);
  assert.equal(await contextRow(page, "Ferry times").count(), 0, "inside its closed folder");
  const trips = folderRow(page, "Old trips");
  assert.match(await trips.textContent(), /2 contexts · 1 subfolder/);
  await trips.getByRole("button", { name: /Old trips/ }).click();
  await contextRow(page, "Ferry times").waitFor();
  await folderRow(page, "Islands").getByRole("button", { name: /Islands/ }).click();
  await contextRow(page, "Tide chart").waitFor();
  await folderRow(page, "Scrap").getByRole("button", { name: /Scrap/ }).click();
  await folderRow(page, "Scrap").getByText("Empty").waitFor();
  assert.deepEqual(
    await page.locator("[data-archive-task]").evaluateAll((rows) => rows.map((r) => [r.dataset.archiveTask, r.dataset.depth])),
    [
      ["Label the jars", "0"],
      ["Sort the screws", "0"],
      ["Small ones first", "1"],
      ["Oil the hinges", "0"],
    ],
  );
  await page.screenshot({ path: artifactPath("archive-filled.png"), fullPage: true });
  assert.deepEqual(problems, []);
  await browser.close();
});

test("restoring says where things went: the top level when the folder is away, a new name when it was taken", async () => {
  await (seeded ??= seedOnce());
  const { page, problems, context: browser } = await openArchive();
  await folderRow(page, "Temporary").getByRole("button", { name: /Temporary/ }).click();
  await contextRow(page, "Stray receipt").getByRole("button", { name: "Restore" }).click();
  await toastWith(page, "Restored “Stray receipt” at the top level, because its folder is not available.");
  await contextRow(page, "Stray receipt").waitFor({ state: "detached" });

  await folderRow(page, "Recipes").getByRole("button", { name: "Restore", exact: true }).click();
  const notice = page.locator("[data-toast]").filter({ hasText: /^Restored “Recipes” with 1 context in 1 folder, as “.+” because that name was taken\.$/ });
  await notice.waitFor();
  await folderRow(page, "Recipes").waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await browser.close();
});

test("a folder is deleted from the Archive for good after its dialog confirms", async () => {
  await (seeded ??= seedOnce());
  const { page, problems, context: browser } = await openArchive();
  await folderRow(page, "Old trips").getByRole("button", { name: "Delete…" }).first().click();
  const dialog = page.getByRole("dialog", { name: "Delete this folder and everything in it?" });
  assert.match(await dialog.textContent(), /This deletes “Old trips”, 1 folder inside it, 2 contexts from the app\. They disappear/);
  await dialog.getByRole("button", { name: "Delete permanently" }).click();
  await toastWith(page, "Deleted “Old trips” and 2 contexts. Restore a context from Settings → Recently deleted.");
  await folderRow(page, "Old trips").waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await browser.close();
});

test("tasks are selected with Ctrl and Shift and restored or deleted together", async () => {
  await (seeded ??= seedOnce());
  const { page, problems, context: browser } = await openArchive();
  await taskRow(page, "Sort the screws").click();
  await taskRow(page, "Sort the screws").and(page.locator("[data-selected]")).waitFor();
  await taskRow(page, "Label the jars").click({ modifiers: ["Control"] });
  const bulk = page.locator("[data-archive-bulk]");
  await bulk.waitFor();
  assert.match(await bulk.textContent(), /^2 selected/);
  await taskRow(page, "Oil the hinges").click({ modifiers: ["Shift"] });
  await page.waitForFunction(() => document.querySelector("[data-archive-bulk]")?.textContent.startsWith("4 selected"));
  await bulk.getByRole("button", { name: "Delete…" }).click();
  const dialog = page.getByRole("dialog", { name: "Delete 4 tasks?" });
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /4 tasks in all/);
  await dialog.getByRole("button", { name: "Cancel" }).click();

  await taskRow(page, "Label the jars").click();
  await taskRow(page, "Oil the hinges").click({ modifiers: ["Control"] });
  await bulk.getByRole("button", { name: "Restore" }).click();
  await toastWith(page, "Restored 2 tasks to the Inbox.");
  await taskRow(page, "Oil the hinges").waitFor({ state: "detached" });
  assert.equal(await bulk.count(), 0, "the selection is cleared");

  await taskRow(page, "Sort the screws").getByRole("button", { name: "Delete…" }).click();
  const one = page.getByRole("dialog", { name: "Delete this task?" });
  await one.getByRole("button", { name: "Delete", exact: true }).click();
  await toastWith(page, "Deleted 2 tasks. You can restore them from Settings → Recently deleted.");
  assert.deepEqual(problems, []);
  await browser.close();
});

test("the search waits for typing to pause, shows what it found, and a failed search finds nothing", async () => {
  await (seeded ??= seedOnce());
  const queries = [];
  const canned = {
    archive_search: ({ query }) => {
      queries.push(query);
      if (query === "broken") return { error: { code: "unknown", message: "search is not ready" } };
      return {
        ok: {
          contexts: [],
          entries: [{ context_id: ids["Lamp rewiring"], snippet: "new «flex» for the lamp" }],
          captures: [],
          references: [],
          checkpoints: [],
          notes: [],
        },
      };
    },
  };
  const { page, problems, context: browser } = await openArchive({ canned });
  const box = page.getByRole("searchbox", { name: "Search the Archive" });
  // Four keys within one task of the page: no pause between them, however busy the machine is.
  await box.focus();
  await page.evaluate(() => {
    const input = document.activeElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    for (const text of ["f", "fl", "fle", "flex"]) {
      setValue.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
  });
  await contextRow(page, "Lamp rewiring").locator("mark").filter({ hasText: "flex" }).waitFor();
  assert.deepEqual(queries, ["flex"], "one search after the last key");
  assert.equal(await page.locator('[data-archive-section="contexts"] .label').first().textContent(), "Contexts1");

  await box.fill("");
  await folderRow(page, "Scrap").waitFor();
  await box.fill("broken");
  await page.getByText("Nothing found for “broken” in the Archive.").waitFor();
  assert.deepEqual(problems, []);
  await browser.close();
});
