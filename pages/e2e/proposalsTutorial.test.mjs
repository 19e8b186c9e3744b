// The tutorial's demo proposal in Chromium against a command host started as `moraine --tutorial`
// starts: it waits in the bell, opens in its panel beside the context it started in, and leaves the
// bell once opened.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert, hostArgs: ["--tutorial"] });
const ask = (cmd, args) => shared.ask(cmd, args);

test("the demo proposal opens from the bell beside the context it started in", async () => {
  const [demo] = await ask("proposal_notices");
  assert.ok(demo, "the demo vault holds a proposal waiting for review");
  const { page, problems, context } = await shared.harness.open("/index.html", { tutorial: true, viewport: { width: 1400, height: 900 } });
  await page.locator('[data-proposal-bell][aria-label="1 new proposal from AI apps"]').waitFor();
  await page.locator("[data-proposal-bell]").click();
  await page.locator(`[data-proposal-notice="${demo.id}"]`).click();
  const panel = page.locator(`[data-proposal-panel="${demo.id}"]`);
  await panel.locator("[data-proposal-section]").first().waitFor();
  assert.equal(await panel.locator("h2").textContent(), demo.title);
  assert.equal(await panel.locator("[data-proposal-section]").count(), demo.sections);
  // The context it started in is shown beside it.
  await page.locator(`[data-context-header="${demo.origin_context_id}"]`).waitFor();
  await page.locator('[data-proposal-bell][aria-label="Proposals from AI apps"]').waitFor();
  assert.equal((await ask("proposal_notices")).length, 0);
  await page.screenshot({ path: artifactPath("proposal-tutorial.png") });
  assert.deepEqual(problems, []);
  await context.close();
});
