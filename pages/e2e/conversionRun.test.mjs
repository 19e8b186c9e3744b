// A whole conversion in Chromium against a command host whose LM Studio connection is the fake
// provider on 127.0.0.1, tried as a new user would: start, the running view counting what
// arrives, stop, the stopped view, resume, the review of the draft (its image never fetched:
// a listener on 127.0.0.1 counts every request), an edit, and approving into a new notebook.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { artifactPath } from "./harness.mjs";
import { harnessWithFakeProvider } from "./testKeyring.mjs";

const shared = harnessWithFakeProvider({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

let listener;
const fetched = [];
before(async () => {
  listener = createServer((req, res) => {
    fetched.push(req.url);
    res.end("x");
  });
  await new Promise((resolve) => listener.listen(0, "127.0.0.1", resolve));
});
after(() => listener?.close());

const kPath = "/v1/chat/completions";
const piece = (content) => `data: ${JSON.stringify({ model: "model-a", choices: [{ index: 0, delta: { content } }] })}\n\n`;

/** A streamed completion of `text`, a word at a time. */
function completion(text) {
  const pieces = text.split(/(?<= )/).map(piece);
  pieces.push('data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]}\n\n', "data: [DONE]\n\n");
  return { status: 200, headers: [["Content-Type", "text/event-stream"]], pieces, framing: "chunked" };
}

/** A reply that keeps streaming words, slowly, and then waits for the client to go. */
function slowReply(words) {
  const pieces = Array.from({ length: words }, (_, i) => piece(`word${i} `));
  return { status: 200, headers: [["Content-Type", "text/event-stream"]], pieces, framing: "chunked", pause_ms: 250, after: "stall" };
}

test("a conversion is started, stopped, resumed, reviewed and approved into a notebook", async () => {
  for (const c of (await ask("ai_settings_get")).connections) await ask("ai_connection_delete", { id: c.id });
  const connection = (
    await ask("ai_connection_save", { input: { kind: "lm_studio", name: "Workbench", address: `${shared.fake.base}/v1`, model: "model-a", context_tokens: 4096 } })
  ).connections.at(-1).id;
  const { id } = await ask("context_create", { input: { title: "Harbour log" } });
  for (const body of ["Spring tides reach the north wall", "Buoy four has drifted"])
    await ask("entry_add", { input: { context_id: id, kind: "thought", body, parent_id: null } });
  await ask("context_switch", { to: id });
  await ask("ai_set_enabled", { context_id: id, enabled: true });
  await ask("ai_destination_allow", { context_id: id, connection_id: connection, confirm_local_network: false });
  const image = `http://127.0.0.1:${listener.address().port}/chart.png`;
  const notebook = `# Harbour notes\n## Tides\nSpring tides reach the north wall [t1].\n\n![tide chart](${image})\n## Buoys\nBuoy four has drifted [t2].\n`;
  await shared.fake.script(kPath, [slowReply(200), completion(notebook)]);

  const { page, problems, context } = await shared.harness.open("/index.html");
  await page.locator(`[data-context-header="${id}"]`).getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: "Convert to notebook…" }).click();
  const dialog = page.getByRole("dialog", { name: "Convert to notebook" });
  const convert = dialog.getByRole("button", { name: "Convert" });
  await dialog.getByRole("heading", { name: "What will be sent" }).waitFor();
  await convert.and(page.locator(":enabled")).click();

  const running = dialog.locator("[data-convert-running]");
  await running.locator("[data-convert-chars]").waitFor();
  assert.match(await running.locator("[data-convert-chars]").textContent(), /^\d+ characters received$/);
  await running.getByText("· request 1 of 1", { exact: false }).waitFor();
  await page.screenshot({ path: artifactPath("convert-running.png") });
  await running.getByRole("button", { name: "Stop" }).click();

  const stopped = dialog.locator("[data-convert-stopped]");
  await stopped.getByText("Stopped. You stopped it.", { exact: false }).waitFor();
  const resume = stopped.getByRole("button", { name: "Resume" });
  await resume.and(page.locator(":enabled")).waitFor();
  await page.screenshot({ path: artifactPath("convert-stopped.png") });
  await resume.click();

  const review = dialog.locator("[data-draft-review]");
  await review.waitFor({ timeout: 20_000 });
  await review.getByRole("link", { name: "Image: tide chart" }).waitFor();
  assert.equal(await review.locator("[data-draft-section]").count(), 2);
  assert.equal(await dialog.locator("[data-draft-count]").textContent(), "2 of 2 sections will be written");
  await page.screenshot({ path: artifactPath("convert-review.png") });

  const first = review.locator("[data-draft-section]").first();
  await first.getByRole("button", { name: "Edit" }).click();
  await first.getByRole("textbox", { name: "Section text" }).fill("Spring tides reach the north wall at noon.");
  await first.getByRole("button", { name: "Save edits" }).click();
  await first.getByText("edited by you").waitFor();

  await dialog.getByRole("button", { name: "Approve and create notebook" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.locator("[data-toast]", { hasText: "The notebook was created." }).waitFor();
  await page.locator("[data-notebook-view]").waitFor();
  await page.getByText("Spring tides reach the north wall at noon.").first().waitFor();
  assert.equal((await shared.fake.requests()).length, 2);
  assert.deepEqual(fetched, []);
  assert.deepEqual(problems, []);
  await context.close();
});
