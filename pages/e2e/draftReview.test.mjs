// The draft review inside the conversion dialog in Chromium, the conversion commands answered by
// the test with drafts as the program writes them: a draft's images are never fetched (a
// listener on 127.0.0.1 counts every request), a section is edited, a section replacing a note
// the user edited goes in only once its change is accepted, and approving opens the notebook.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);

let listener;
let fetched = [];
before(async () => {
  listener = createServer((req, res) => {
    fetched.push(req.url);
    res.end("x");
  });
  await new Promise((resolve) => listener.listen(0, "127.0.0.1", resolve));
});
after(() => listener?.close());

function section(id, over = {}) {
  return {
    id,
    parent_id: null,
    depth: 0,
    placed: true,
    position: 0,
    title: `Section ${id}`,
    body: `Body of ${id}`,
    edited_title: null,
    edited_body: null,
    included: true,
    sources: [],
    findings: [],
    op: "create",
    target_note_id: null,
    target_title: null,
    current_body: null,
    replaces_your_edits: false,
    diff_accepted: false,
    stale: false,
    ...over,
  };
}

function draft(contextId, sections) {
  return {
    id: "g-review",
    context_id: contextId,
    context_title: "Harbour log",
    exploration_id: null,
    status: "review",
    title: "Harbour notes",
    edited_title: null,
    connection_id: "k",
    provider: "lm_studio",
    endpoint: "http://127.0.0.1:9/v1",
    reach: "this_computer",
    requested_model: "model-a",
    models: ["model-a"],
    created_at: 1,
    updated_at: 2,
    stop_reason: "",
    error: "",
    hierarchical: false,
    progress: { done: 1, planned: 1, stage: null },
    input_tokens: 1200,
    output_tokens: 300,
    sections,
    findings: [],
    contexts: [],
    left_out: [],
    resumable: false,
    updates: false,
    proposed_by: null,
    proposal: null,
  };
}

test("a draft is read without fetching its images, edited, accepted and approved into a notebook", async () => {
  const { id } = await ask("context_create", { input: { title: "Harbour log" } });
  await ask("context_switch", { to: id });
  const notebook = await ask("exploration_create", { thought_id: null });
  const port = listener.address().port;
  const image = `![tide chart](http://127.0.0.1:${port}/chart.png)\n\n<img src="http://127.0.0.1:${port}/raw.png">`;
  let sections = [
    section("s1", { body: image }),
    section("s2", { op: "replace", target_title: "Moorings", current_body: "Buoy four\nshared line", body: "Buoy six\nshared line", replaces_your_edits: true, included: false }),
  ];
  const edits = [];
  const reply = () => ({ ok: draft(id, sections) });
  const canned = {
    ai_conversion_list: () => ({ ok: [{ id: "g-review", context_id: id, exploration_id: null, status: "review", updates: false, proposed_by: null, updated_at: 2 }] }),
    ai_conversion_get: reply,
    ai_conversion_draft_edit: ({ edit }) => {
      edits.push(edit);
      sections = sections.map((s) => {
        if (s.id !== edit.proposal_id) return s;
        if (edit.accept_replacement !== undefined) return { ...s, diff_accepted: edit.accept_replacement, included: edit.accept_replacement };
        return { ...s, edited_title: edit.title ?? s.edited_title, edited_body: edit.body ?? s.edited_body };
      });
      return reply();
    },
    ai_conversion_approve: () => ({ ok: notebook }),
  };
  fetched = [];
  const { page, problems, context } = await shared.harness.open("/index.html", { canned });
  await page.locator(`[data-context-header="${id}"]`).getByRole("button", { name: "Context actions" }).click();
  await page.getByRole("menuitem", { name: "Convert to notebook…" }).click();
  const dialog = page.getByRole("dialog", { name: "Convert to notebook" });
  const review = dialog.locator("[data-draft-review]");
  await review.getByRole("link", { name: "Image: tide chart" }).waitFor();
  await review.getByText(`<img src="http://127.0.0.1:${port}/raw.png">`).waitFor();
  assert.equal(await review.locator("img").count(), 0);
  await page.waitForTimeout(500);
  assert.deepEqual(fetched, []);
  assert.equal(await dialog.locator("[data-draft-count]").textContent(), "1 of 2 sections will be written");
  await page.screenshot({ path: artifactPath("draft-review.png") });

  const first = review.locator('[data-draft-section="s1"]');
  await first.getByRole("button", { name: "Edit" }).click();
  await first.getByRole("textbox", { name: "Section text" }).fill("Spring tides at the north wall");
  await first.getByRole("button", { name: "Save edits" }).click();
  await first.getByText("edited by you").waitFor();
  await first.getByText("Spring tides at the north wall").waitFor();

  const second = review.locator('[data-draft-section="s2"]');
  assert.equal(await second.getByRole("checkbox", { name: "Leave out" }).count(), 0);
  await second.getByRole("button", { name: "Review the change" }).click();
  assert.deepEqual(await second.locator("[data-diff]").allTextContents(), ["− Buoy four", "+ Buoy six", "  shared line"]);
  await second.getByRole("button", { name: "Accept this replacement" }).click();
  await second.getByRole("button", { name: "Keep my note instead" }).waitFor();
  assert.equal(await dialog.locator("[data-draft-count]").textContent(), "2 of 2 sections will be written");
  assert.deepEqual(edits, [
    { proposal_id: "s1", reset: false, title: "Section s1", body: "Spring tides at the north wall" },
    { proposal_id: "s2", reset: false, accept_replacement: true },
  ]);

  await dialog.getByRole("button", { name: "Approve and create notebook" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.locator("[data-toast]", { hasText: "The notebook was created." }).waitFor();
  await page.locator(`[data-notebook-view="${notebook}"]`).waitFor();
  assert.deepEqual(fetched, []);
  assert.deepEqual(problems, []);
  await context.close();
});
