// The Knowledge view in Chromium against a command host with no search model, whose download
// address is a loopback server that refuses every file: the notice through missing and failed
// with "Try again", searching by words with a miss, and the home's texts.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const refusals = [];
const refusing = createServer((request, response) => {
  refusals.push(request.url);
  response.writeHead(404, { "content-type": "text/plain" }).end("not here");
});

const shared = harnessForFile({
  before,
  after,
  assert,
  hostEnv: async () => {
    await new Promise((ok) => refusing.listen(0, "127.0.0.1", ok));
    return { MOR_EMBED_BASE_URL: `http://127.0.0.1:${refusing.address().port}/m/` };
  },
});
after(() => new Promise((ok) => refusing.close(ok)));
const ask = (cmd, args) => shared.ask(cmd, args);

async function openKnowledge() {
  const opened = await shared.harness.open("/index.html");
  await opened.page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Knowledge/ }).click();
  await opened.page.locator("[data-knowledge-view]").waitFor();
  return opened;
}

test("without the model the notice offers it, and a refused download says so with Try again", async () => {
  const { page, problems, context } = await openKnowledge();
  const notice = page.locator("[data-knowledge-notice]");
  await page.locator('[data-knowledge-notice="missing"]').waitFor();
  assert.equal(
    await notice.locator("span").first().textContent(),
    "Searching by words only. Add the search model (a one-time 134 MB download) to find sections by meaning too.",
  );
  await page.getByText("No notebooks in Knowledge yet.").waitFor();
  await notice.getByRole("button", { name: "Add the search model" }).click();
  await page.locator('[data-knowledge-notice="failed"]').waitFor();
  // The search still works by words, and the failure is a sentence beneath that line.
  assert.equal(
    await notice.locator("span").first().textContent(),
    "Searching by words only. Add the search model (a one-time 134 MB download) to find sections by meaning too.",
  );
  assert.equal(
    await page.locator("[data-knowledge-notice-detail]").textContent(),
    "The download of config.json was refused (404 Not Found).",
  );
  await page.screenshot({ path: artifactPath("knowledge-failed.png") });
  await notice.getByRole("button", { name: "Try again" }).click();
  for (let i = 0; i < 100 && refusals.length < 2; i++) await new Promise((ok) => setTimeout(ok, 50));
  assert.deepEqual(refusals, ["/m/config.json", "/m/config.json"]);
  await page.locator('[data-knowledge-notice="failed"]').getByRole("button", { name: "Try again" }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("the home counts the notebooks left out, and a search by words finds a note or says nothing was found", async () => {
  const kept = await ask("exploration_create", {});
  await ask("exploration_rename", { id: kept, title: "Beekeeping" });
  const note = (await ask("exploration_get", { id: kept })).notes[0].id;
  await ask("exploration_note_save", { id: note, patch: { title: "Swarm season", body: "Check the hives weekly." }, settle: true });
  const aside = await ask("exploration_create", {});
  await ask("exploration_rename", { id: aside, title: "Old drafts" });
  await ask("exploration_set_knowledge", { id: aside, in_knowledge: false });

  const { page, problems, context } = await openKnowledge();
  await page
    .getByText(
      "1 notebook is not in Knowledge: it stays with its contexts, and you can add it from the Notebooks of the contexts it comes from.",
    )
    .waitFor();
  const filed = page.locator(`[data-knowledge-notebook="${kept}"]`);
  await filed.waitFor();
  assert.match(await filed.textContent(), /Beekeeping1 note/);
  assert.equal(await page.locator(`[data-knowledge-notebook="${aside}"]`).count(), 0);

  const box = page.getByRole("searchbox", { name: "Search your notebooks by meaning and by words…" });
  await box.fill("hives");
  await page.locator(`[data-knowledge-hit="${note}"][data-match="words"]`).waitFor();
  await box.fill("   ");
  await page.locator("[data-knowledge-home]").waitFor();
  await box.fill("walrus");
  await page.getByRole("heading", { name: "Nothing found for “walrus” in your notebooks." }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});
