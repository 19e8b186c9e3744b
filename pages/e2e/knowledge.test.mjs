// The Knowledge view in Chromium against a command host with the synthetic search model:
// searching while typing, a hit opening its notebook at the note, and the index's notice
// through ready, a rebuild and indexing.
import assert from "node:assert/strict";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile, writeSyntheticModel } from "./harness.mjs";

const shared = harnessForFile({
  before,
  after,
  assert,
  hostEnv: (dataDir) => ({ MOR_EMBED_MODEL_DIR: writeSyntheticModel(join(dataDir, "search-model")) }),
});
const ask = (cmd, args) => shared.ask(cmd, args);
const ids = {};
const kExtraNotes = 120;

async function indexSettled() {
  for (let i = 0; i < 1200; i++) {
    const state = await ask("knowledge_state");
    if (state.index.ready && state.index.pending === 0 && state.index.sections > 0) return state;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  throw new Error("the index did not settle");
}

let seeded;
async function seedOnce() {
  ids.orchard = await ask("exploration_create", {});
  await ask("exploration_rename", { id: ids.orchard, title: "Orchard" });
  ids.pruning = (await ask("exploration_get", { id: ids.orchard })).notes[0].id;
  await ask("exploration_note_save", {
    id: ids.pruning,
    patch: { title: "Pruning", body: "Prune the fig trees in March, before the sap rises." },
    settle: true,
  });
  // Enough sections that a rebuild is seen under way.
  for (let i = 0; i < kExtraNotes; i += 20) {
    await Promise.all(
      Array.from({ length: 20 }, async (_, j) => {
        const note = await ask("exploration_note_add", { exploration_id: ids.orchard, parent_id: null, title: `Row ${i + j + 1}` });
        await ask("exploration_note_save", {
          id: note.id,
          patch: { body: `Apple row ${i + j + 1} wants mulch, a stake and a net against the birds.` },
          settle: true,
        });
      }),
    );
  }
  return indexSettled();
}

async function openKnowledge() {
  await (seeded ??= seedOnce());
  const opened = await shared.harness.open("/index.html");
  await opened.page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Knowledge/ }).click();
  await opened.page.locator("[data-knowledge-view]").waitFor();
  return opened;
}

const searchBox = (page) => page.getByRole("searchbox", { name: "Search your notebooks by meaning and by words…" });

test("three quick letters send one search, and a hit opens its notebook at the note", async () => {
  const { page, problems, context, calls } = await openKnowledge();
  await page.locator('[data-knowledge-notice="ready"]').waitFor();
  const before = calls.filter((c) => c === "knowledge_search").length;
  assert.equal(before, 0, "a blank box searches nothing");
  assert.ok(await searchBox(page).evaluate((el) => el === document.activeElement), "the box has the focus");
  await page.keyboard.type("fig");
  const hit = page.locator(`[data-knowledge-hit="${ids.pruning}"]`);
  await hit.waitFor();
  assert.equal(calls.filter((c) => c === "knowledge_search").length, 1);
  assert.match(await hit.textContent(), /Pruning\s*in Orchard/);
  assert.equal(await hit.locator("[data-knowledge-excerpt] mark").first().textContent(), "fig");
  await page.screenshot({ path: artifactPath("knowledge-results.png") });
  await hit.getByRole("button").first().click();
  await page.locator("[data-knowledge-view]").waitFor({ state: "detached" });
  await page.waitForFunction(
    ([notebook, note]) =>
      Object.values(JSON.parse(localStorage.getItem("mor.workspace") ?? "{}").instances ?? {}).some(
        (p) => p.type === "exploration" && p.subject?.id === notebook && p.state?.note === note,
      ),
    [ids.orchard, ids.pruning],
  );
  assert.deepEqual(problems, []);
  await context.close();
});

test("the notice counts the indexed sections, and Rebuild shows the index being made again", async () => {
  const settled = await (seeded ??= seedOnce());
  const { page, problems, context } = await openKnowledge();
  const notice = page.locator("[data-knowledge-notice]");
  await page.locator('[data-knowledge-notice="ready"]').waitFor();
  assert.equal(await notice.locator("span").first().textContent(), `${settled.index.sections} sections with text indexed`);
  assert.equal(await notice.getAttribute("title"), "Notes with no title and no text are not indexed.");
  const rebuild = notice.getByRole("button", { name: "Rebuild" });
  assert.equal(
    await rebuild.getAttribute("title"),
    "Throw the search index away and make it again from your notebooks (nothing in them changes)",
  );
  await rebuild.click();
  await page.locator('[data-knowledge-notice="indexing"]').waitFor();
  assert.match(await notice.textContent(), /^Indexing your notebooks for search by meaning: \d+ of \d+ sections$/);
  await page.screenshot({ path: artifactPath("knowledge-indexing.png") });
  await page.locator('[data-knowledge-notice="ready"]').waitFor({ timeout: 60_000 });
  assert.deepEqual(problems, []);
  await context.close();
});
