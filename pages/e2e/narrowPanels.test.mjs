// Rows in a narrow panel in Chromium against a real command host: a thought row, an answer row
// and an Inbox task row keep most of their width for their text at 100 % and 130 % text, the
// actions lie over the row's end when shown instead of taking room, link chips keep to one line,
// and a notebook's note title keeps room in a half-width panel.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = (cmd, args) => shared.ask(cmd, args);
const ids = {};

const kLong =
  "Measure the shed's footprint twice before ordering the cedar boards, and leave room for the rain barrel on the north side";
const kMinShare = 0.6;

let seeded;
function seedOnce() {
  seeded ??= (async () => {
    const shed = await ask("context_create", { input: { title: "Garden shed build" } });
    ids.shed = shed.id;
    const add = (body, kind = "thought") => ask("entry_add", { input: { context_id: shed.id, kind, body, parent_id: null } });
    ids.question = (await add(`${kLong}?`, "question")).id;
    await ask("entry_answer", { question_id: ids.question, body: `The larch offcuts from the mill would do, ${kLong.toLowerCase()}` });
    ids.thought = (await add(kLong)).id;
    ids.linked = (await add("Hinges and a hasp from the hardware shop down by the old river bridge")).id;
    await ask("link_add", {
      input: { from_type: "entry", from_id: ids.linked, to_type: "entry", to_id: ids.thought, relation: "related" },
    });
    await ask("context_switch", { to: shed.id });
    ids.task = (await ask("capture_create", { input: { text: `[] ${kLong}`, source: "app" } })).id;
  })();
  return seeded;
}

/** The main page with the stream's panel `width` pixels wide, the context list hidden. */
async function openNarrow(width, storage = {}) {
  await seedOnce();
  const opened = await shared.harness.open("/index.html", {
    storage: {
      "mor.workspace": JSON.stringify({
        v: 2,
        instances: { p_0000000000000001: { id: "p_0000000000000001", type: "context", subject: null, state: {} } },
        roles: { primary: "p_0000000000000001", composer: "p_0000000000000001" },
        layout: null,
        closed: [],
        sidebar: { visible: false, width: 272 },
      }),
      ...storage,
    },
  });
  const { page } = opened;
  const panel = page.locator(`[data-stream-panel="${ids.shed}"]`);
  await page.locator(`[data-entry="${ids.thought}"]`).waitFor();
  const around = 1200 - (await panel.boundingBox()).width;
  await page.setViewportSize({ width: Math.round(width + around), height: 800 });
  await page.waitForFunction(
    ([id, w]) => Math.abs(document.querySelector(`[data-stream-panel="${id}"]`).getBoundingClientRect().width - w) < 2,
    [ids.shed, width],
  );
  return opened;
}

/** The share of `row`'s width that the text inside it (`[data-row-text]`) has. */
function textShare(page, rowSelector, textSelector = `${rowSelector} [data-row-text]`) {
  return page.evaluate(
    ([r, t]) => document.querySelector(t).getBoundingClientRect().width / document.querySelector(r).getBoundingClientRect().width,
    [rowSelector, textSelector],
  );
}

const setTextSize = (page, factor) =>
  page.evaluate((f) => document.documentElement.style.setProperty("--mor-fs", String(f)), factor);

for (const factor of [1, 1.3]) {
  test(`at ${factor * 100} % text a 360 px panel keeps 60 % of a row for its text`, async () => {
    const { page, problems, context } = await openNarrow(360);
    await setTextSize(page, factor);
    const rows = {
      "a thought row starting its group": `[data-entry="${ids.question}"]`,
      "a thought row inside its group": `[data-entry="${ids.thought}"]`,
    };
    for (const [what, row] of Object.entries(rows)) {
      const share = await textShare(page, row, `${row} > .mor-row-line > [data-row-text]`);
      assert.ok(share >= kMinShare, `${what}: its text has ${Math.round(share * 100)} % of the row`);
    }
    const answer = await textShare(page, `[data-entry="${ids.question}"]`, `[data-entry="${ids.question}"] [data-answer] [data-row-text]`);
    assert.ok(answer >= kMinShare, `an answer row: its text has ${Math.round(answer * 100)} % of its question's row`);

    // Shown, the actions lie over the row's end: the text keeps its width, and they can be used.
    const text = page.locator(`[data-entry="${ids.thought}"] > .mor-row-line > [data-row-text]`);
    const before = await text.boundingBox();
    await page.locator(`[data-entry="${ids.thought}"]`).hover();
    const toggle = page.locator(`[data-entry="${ids.thought}"]`).getByRole("button", { name: "Toggle question" });
    await toggle.waitFor();
    assert.deepEqual(await text.boundingBox(), before);
    const row = await page.locator(`[data-entry="${ids.thought}"]`).boundingBox();
    const bar = await page.locator(`[data-entry="${ids.thought}"] .mor-row-actions`).boundingBox();
    assert.ok(bar.x + bar.width <= row.x + row.width + 1 && bar.y <= row.y + 4, "the actions sit at the row's end, on its first line");

    // A link chip keeps to one line, cut with an ellipsis.
    const chip = page.locator(`[data-entry="${ids.linked}"] [data-link-chip]`);
    const chipBox = await chip.boundingBox();
    const lineHeight = await chip.evaluate((el) => parseFloat(getComputedStyle(el).lineHeight));
    assert.ok(chipBox.height < lineHeight * 1.6, `the chip is ${chipBox.height} px high`);
    assert.equal(await chip.evaluate((el) => getComputedStyle(el).textOverflow), "ellipsis");
    await page.screenshot({ path: artifactPath(`narrow-stream-${factor * 100}.png`) });

    // An Inbox task row in a window as narrow.
    await page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: /^Inbox/ }).click();
    const task = `[data-task-row="${ids.task}"]`;
    await page.locator(task).waitFor();
    const width = await page.locator(task).evaluate((el) => el.getBoundingClientRect().width);
    const appWidth = await page.evaluate(() => document.querySelector("main").getBoundingClientRect().width);
    await page.setViewportSize({ width: Math.round(page.viewportSize().width - (appWidth - 360)), height: 800 });
    await page.waitForFunction((sel) => document.querySelector(sel).getBoundingClientRect().width < 380, task);
    const taskShare = await textShare(page, task);
    assert.ok(taskShare >= kMinShare, `a task row (${width} px wide before): its text has ${Math.round(taskShare * 100)} %`);
    assert.equal(await page.locator(`${task} .mor-thought-text`).textContent(), kLong);
    await page.screenshot({ path: artifactPath(`narrow-inbox-${factor * 100}.png`) });
    assert.deepEqual(problems, []);
    await context.close();
  });
}

test("a note's title keeps most of the toolbar in a half-width notebook panel", async () => {
  await seedOnce();
  const notebook = await ask("exploration_create", {});
  await ask("exploration_rename", { id: notebook, title: "Shed plans" });
  const note = (await ask("exploration_get", { id: notebook })).notes[0].id;
  await ask("exploration_note_save", { id: note, patch: { title: "Foundations and footings", body: "Dig 40 cm." }, settle: true });
  const panels = {
    p_0000000000000001: { id: "p_0000000000000001", type: "context", subject: null, state: {} },
    p_0000000000000002: { id: "p_0000000000000002", type: "exploration", subject: { kind: "exploration", id: notebook }, state: {} },
  };
  const opened = await shared.harness.open("/index.html", {
    storage: {
      "mor.workspace": JSON.stringify({
        v: 2,
        instances: panels,
        roles: { primary: "p_0000000000000001", composer: "p_0000000000000001" },
        layout: null,
        closed: [],
        sidebar: { visible: true, width: 272 },
      }),
    },
  });
  const { page, problems, context } = opened;
  const title = page.getByRole("textbox", { name: "Note title" });
  await title.waitFor();
  const toolbar = await page.locator("[data-note-toolbar]").boundingBox();
  const field = await title.boundingBox();
  assert.ok(toolbar.width < 560, `the notebook panel is ${toolbar.width} px wide`);
  assert.ok(field.width >= toolbar.width * kMinShare, `the title has ${field.width} of ${toolbar.width} px`);
  assert.equal(await title.inputValue(), "Foundations and footings");
  await page.screenshot({ path: artifactPath("narrow-note-toolbar.png") });
  assert.deepEqual(problems, []);
  await context.close();
});
