// Working a stream in Chromium against a real command host: the filter bar narrowing the
// stream and stepping aside when its filter is spent, buttons moving into "More" in a
// narrow panel, and connecting and moving a thought from its menu.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

const addThought = (contextId, body, kind = "thought", parentId = null) =>
  ask("entry_add", { input: { context_id: contextId, kind, body, parent_id: parentId } });

/** The main page showing `contextId`, once its stream is drawn; `canned` as the harness takes it. */
async function openStream(contextId, options = {}) {
  await ask("context_switch", { to: contextId });
  const opened = await shared.harness.open("/index.html", options);
  await opened.page.locator(`[data-stream-list="${contextId}"] [data-item-key]`).first().waitFor();
  return opened;
}

const itemKeys = (page, contextId) =>
  page
    .locator(`[data-stream-list="${contextId}"] [data-item-key]`)
    .evaluateAll((els) => els.map((el) => el.getAttribute("data-item-key")));

/** Waits until the stream shows exactly these thoughts, in this order. */
async function waitForThoughts(page, contextId, ids) {
  const want = ids.map((id) => `thought:${id}`);
  await page
    .waitForFunction(
      ([ctx, keys]) =>
        JSON.stringify([...document.querySelectorAll(`[data-stream-list="${ctx}"] [data-item-key]`)].map((el) => el.getAttribute("data-item-key"))) ===
        JSON.stringify(keys),
      [contextId, want],
      { timeout: 10_000 },
    )
    .catch(async () => assert.deepEqual(await itemKeys(page, contextId), want));
}

/** Opens a thought's menu; its machinery is built once the pointer reaches the trigger. */
async function openThoughtMenu(page, entryId) {
  const trigger = page.locator(`[data-entry="${entryId}"]`).getByRole("button", { name: "Note actions" }).first();
  await trigger.hover();
  await page.waitForTimeout(50);
  await trigger.click();
}

test("questions filtered to Open step aside once the last one is answered, and come back with a new one", async () => {
  const id = (await ask("context_create", { input: { title: "Pottery wheel" } })).id;
  const first = await addThought(id, "Clay order arrived");
  const question = await addThought(id, "Which glaze for the bowls?", "question");
  const last = await addThought(id, "Trimmed three cups");
  const { page, problems, context } = await openStream(id);
  await page.screenshot({ path: artifactPath("filter-toggle.png") });

  await page.getByRole("button", { name: "Filters", exact: true }).click();
  await page.locator("[data-filter-bar]").getByRole("button", { name: "1 open question" }).click();
  await page.getByRole("menuitemradio", { name: /^.?Open/ }).click();
  await waitForThoughts(page, id, [question.id]);
  await page.getByRole("button", { name: "Filters, 1 on" }).waitFor();

  await ask("entry_answer", { question_id: question.id, body: "The celadon one" });
  await waitForThoughts(page, id, [first.id, question.id, last.id]);
  await page.getByRole("button", { name: "Filters", exact: true }).waitFor();

  const again = await addThought(id, "How long to dry them?", "question");
  await waitForThoughts(page, id, [again.id]);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a narrow panel moves the last filter buttons into More, which counts those on", async () => {
  const id = (await ask("context_create", { input: { title: "Studio shelves" } })).id;
  await addThought(id, "Is the kiln shelf level?", "question");
  await addThought(id, "Buy shelf paint", "action");
  await addThought(id, "Wax resist saves glazing time", "insight");
  await addThought(id, "The shelf holds 40 kg", "fact");
  await addThought(id, "The corner gets morning light");
  const { page, problems, context } = await openStream(id);
  await page.getByRole("button", { name: "Filters", exact: true }).click();
  const bar = page.locator("[data-filter-bar]");
  await bar.getByRole("button", { name: "1 insight" }).click();
  await bar.getByRole("button", { name: "1 fact" }).click();
  await page.getByRole("button", { name: "Filters, 2 on" }).waitFor();
  assert.equal(await bar.locator("[data-filter-more]").count(), 0);

  // Narrower and narrower until "More" takes both of the buttons that are on.
  let width = 1200;
  while (width > 360) {
    width -= 40;
    await page.setViewportSize({ width, height: 800 });
    await page.waitForTimeout(50);
    const inRow = await bar.locator("[data-filter-key]").evaluateAll((els) => els.map((el) => el.getAttribute("data-filter-key")));
    if (!inRow.includes("insights") && !inRow.includes("facts")) break;
  }
  const more = bar.locator("[data-filter-more]");
  await more.waitFor();
  assert.equal(await more.getAttribute("title"), "2 filters on in here");
  assert.match(await more.textContent(), /More\s*2/);
  await page.screenshot({ path: artifactPath("filter-bar-narrow.png") });
  await more.click();
  await page.getByRole("menuitemcheckbox", { name: /Insights/ }).click();
  await page.getByRole("button", { name: "Filters, 1 on" }).waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("Connect: one character lists contexts and sends no search; Evolved from and Enter link the thought", async () => {
  const target = (await ask("context_create", { input: { title: "Kiln firing log" } })).id;
  const id = (await ask("context_create", { input: { title: "Glaze recipes" } })).id;
  const thought = await addThought(id, "Celadon needs reduction");
  const sent = { search: [], link_add: [] };
  const relay = (cmd) => async (args) => {
    sent[cmd].push(args);
    return shared.harness.host.request({ cmd, args, window: "main" });
  };
  const { page, problems, context } = await openStream(id, { canned: { search: relay("search"), link_add: relay("link_add") } });

  await openThoughtMenu(page, thought.id);
  await page.getByRole("menuitem", { name: "Connect…" }).click();
  const dialog = page.getByRole("dialog", { name: "Connect" });
  await dialog.getByText("Note: Celadon needs reduction").waitFor();
  const field = dialog.getByPlaceholder("Search contexts and entries…");
  await field.fill("K");
  await dialog.getByRole("option", { name: /Kiln firing log/ }).waitFor();
  await page.waitForTimeout(300);
  assert.deepEqual(sent.search, []);

  await dialog.getByRole("button", { name: "Evolved from" }).click();
  await field.fill("Kiln");
  await dialog.getByRole("option", { name: /Kiln firing log/ }).first().waitFor();
  assert.deepEqual(sent.search, [{ query: "Kiln", limit: 6 }]);
  await field.press("Enter");
  await page.getByText("Connected", { exact: true }).waitFor();
  await dialog.waitFor({ state: "detached" });
  assert.equal(sent.link_add.length, 1);
  assert.deepEqual(sent.link_add[0].input, {
    from_type: "entry",
    from_id: thought.id,
    to_type: "context",
    to_id: target,
    relation: "evolved_from",
  });
  assert.deepEqual(problems, []);
  await context.close();
});

test("moving a thought to another context says where it went", async () => {
  await ask("context_create", { input: { title: "Bisque batches" } });
  const id = (await ask("context_create", { input: { title: "Slip casting" } })).id;
  const thought = await addThought(id, "Mould needs drying first");
  const { page, problems, context } = await openStream(id);
  await openThoughtMenu(page, thought.id);
  await page.getByRole("menuitem", { name: "Move to another context…" }).click();
  const dialog = page.getByRole("dialog", { name: "Move this thought to another context" });
  await dialog.getByPlaceholder("Search contexts…").fill("Bisque");
  await dialog.getByPlaceholder("Search contexts…").press("Enter");
  await page
    .getByText("Moved to “Bisque batches”, with everything below it, at the bottom. It stays here crossed out; restore it from its menu.")
    .waitFor();
  await dialog.waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await context.close();
});
