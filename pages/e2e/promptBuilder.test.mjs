// The prompt builder in Chromium against a real command host, tried as a new user would: picking
// a context's thoughts from its menu, "Select all visible" with a closed branch, generating the
// prompt with the default instruction, and copying it; then its settings in the Settings dialog.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
const add = (context_id, body, kind = "thought", parent_id = null) =>
  ask("entry_add", { input: { context_id, kind, body, parent_id } });

const kDefaultStart = "Below are thoughts from my notes.";

async function seed() {
  const { id } = await ask("context_create", { input: { title: "Glaze trials" } });
  const question = await add(id, "Which cone for the celadon?", "question");
  await ask("entry_answer", { question_id: question.id, body: "Cone six, slow cool" });
  const top = await add(id, "Buy kaolin before the firing");
  const inner = await add(id, "Ask Tessa's supply about bulk", "action", top.id);
  await add(id, "Sieve the slip twice");
  await ask("context_switch", { to: id });
  return { id, inner: inner.id };
}

test("picking the visible thoughts of a context, generating the prompt and copying it", async () => {
  const { id, inner: innerId } = await seed();
  const { page, problems, context } = await shared.harness.open("/index.html");
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(page.url()).origin });
  const header = page.locator(`[data-context-header="${id}"]`);
  await header.getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: "Build prompt…" }).click();
  const bar = page.getByRole("toolbar", { name: "Build prompt" });
  await bar.getByText("0 selected").waitFor();
  assert.equal(await bar.getByRole("button", { name: "Generate prompt" }).isDisabled(), true);

  // The branch under "Buy kaolin" is closed: its thought is not visible, so not picked.
  const list = page.locator(`[data-stream-list="${id}"]`);
  assert.equal(await list.getByRole("button", { name: "1 thought below" }).getAttribute("aria-expanded"), "false");
  assert.equal(await list.getByRole("checkbox", { name: "Include in prompt" }).count(), 4);
  await bar.getByRole("button", { name: "Select all visible" }).click();
  await bar.getByText("4 selected").waitFor();
  assert.equal(await bar.getByRole("button", { name: "Select all visible" }).isDisabled(), true);
  // Each row keeps room for its "Selected" button at the end of its text, so the button covers none
  // of it, at the usual text size and the largest.
  const overlapsAt = (textSize) => list.evaluate((root, size) => {
    document.documentElement.style.setProperty("--mor-fs", size);
    return [...root.querySelectorAll("[data-prompt-toggle]")].flatMap((toggle) => {
      let row = toggle.parentElement;
      while (!row.querySelector("[data-row-text]")) row = row.parentElement;
      const text = row.querySelector("[data-row-text]");
      const room = text.getBoundingClientRect().right - parseFloat(getComputedStyle(text).paddingRight);
      const left = toggle.getBoundingClientRect().left;
      return left < room - 0.5 ? [`${size} ${toggle.textContent}: ${Math.round(room - left)} px over the text`] : [];
    });
  }, textSize);
  assert.deepEqual([...(await overlapsAt("1.3")), ...(await overlapsAt("1"))], []);
  await list.getByRole("button", { name: "1 thought below" }).click();
  const inner = list.locator(`[data-prompt-toggle="${innerId}"]`);
  assert.equal(await inner.getAttribute("aria-checked"), "false");
  // Closed again, a thought picked inside is counted as not shown.
  await inner.click();
  await list.getByRole("button", { name: "1 thought below" }).click();
  await bar.getByText("5 selected").waitFor();
  await bar.getByText("· 1 not shown").waitFor();
  await page.screenshot({ path: artifactPath("prompt-builder-bar.png") });

  await bar.getByRole("button", { name: "Generate prompt" }).click();
  const dialog = page.getByRole("dialog", { name: "Build prompt" });
  await dialog.getByRole("button", { name: /^Make a plan/ }).waitFor();
  await page.screenshot({ path: artifactPath("prompt-builder-choose.png") });
  await dialog.getByRole("button", { name: "Default" }).click();
  const prompt = page.getByRole("dialog", { name: "Prompt" });
  const text = await prompt.getByRole("textbox", { name: "Prompt text" }).inputValue();
  assert.ok(text.startsWith(kDefaultStart), text);
  assert.ok(
    text.endsWith(
      [
        "Thoughts:",
        "",
        "- Question (answered): Which cone for the celadon?",
        "  - Answer: Cone six, slow cool",
        "- Buy kaolin before the firing",
        "  - Task: Ask Tessa's supply about bulk",
        "- Sieve the slip twice",
        "",
      ].join("\n"),
    ),
    text,
  );
  await page.screenshot({ path: artifactPath("prompt-builder-prompt.png") });
  await prompt.getByRole("button", { name: "Copy prompt" }).click();
  await page.locator("[data-toast]", { hasText: "Prompt copied" }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text);

  // Selection mode stays on after the dialog; Cancel ends it.
  await prompt.getByRole("button", { name: "Close" }).first().click();
  await bar.getByText("5 selected").waitFor();
  await bar.getByRole("button", { name: "Cancel" }).click();
  await bar.waitFor({ state: "detached" });
  assert.equal(await list.getByRole("checkbox", { name: "Include in prompt" }).count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test("deleting the context while picking ends the picking at once", async () => {
  const { id } = await seed();
  const { page, problems, context } = await shared.harness.open("/index.html");
  const header = page.locator(`[data-context-header="${id}"]`);
  await header.getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: "Build prompt…" }).click();
  const bar = page.getByRole("toolbar", { name: "Build prompt" });
  await bar.getByRole("button", { name: "Select all visible" }).click();
  await ask("context_delete", { id });
  await bar.waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await context.close();
});

test("an own action set in Settings is offered, and its instruction follows the default one", async () => {
  await seed();
  const { page, problems, context } = await shared.harness.open("/index.html");
  await page.keyboard.press("Control+,");
  const section = page.getByRole("dialog", { name: "Settings" }).locator('[data-section="build-prompt"]');
  await section.getByRole("button", { name: "Add action" }).click();
  await page.keyboard.type("Shopping list");
  await section.getByRole("textbox", { name: "Instruction for Shopping list" }).fill("List what to buy.");
  await page.screenshot({ path: artifactPath("prompt-builder-settings.png") });
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("mor.build-prompt")));
  assert.equal(stored.actions.at(-1).name, "Shopping list");
  assert.equal(stored.instruction, undefined);
  await page.keyboard.press("Escape");

  await page.getByRole("button", { name: "Context actions" }).first().click();
  await page.getByRole("menuitem", { name: "Build prompt…" }).click();
  const bar = page.getByRole("toolbar", { name: "Build prompt" });
  await bar.getByRole("button", { name: "Select all visible" }).click();
  await bar.getByRole("button", { name: "Generate prompt" }).click();
  await page.getByRole("dialog", { name: "Build prompt" }).getByRole("button", { name: /^Shopping list/ }).click();
  const text = await page.getByRole("textbox", { name: "Prompt text" }).inputValue();
  assert.match(text, /making assumptions\.\n\nList what to buy\.\n\nIndentation shows/);
  assert.deepEqual(problems, []);
  await context.close();
});
