// The stream of a context panel in Chromium against a real command host: opening at the
// newest thought, paging while scrolling, new thoughts while reading higher up, the place
// kept across contexts, thought rows, highlights, and text that must never become markup.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, startHarness } from "./harness.mjs";

const shared = { harness: undefined };

/** The host's answer to a call of the test's own; a refusal fails the test. */
async function ask(cmd, args = {}) {
  const reply = await shared.harness.host.request({ cmd, args });
  assert.ok("ok" in reply, `${cmd} was refused: ${JSON.stringify(reply.error)}`);
  return reply.ok;
}

const kRoots = 2000;
const contexts = {};

async function addThought(contextId, body, kind = "thought", parentId = null) {
  return ask("entry_add", { input: { context_id: contextId, kind, body, parent_id: parentId } });
}

before(async () => {
  shared.harness = await startHarness();
  contexts.big = (await ask("context_create", { input: { title: "Orchard ledger" } })).id;
  contexts.small = (await ask("context_create", { input: { title: "Kiln notes" } })).id;
  // Batches in flight at once keep the seeding short.
  for (let i = 0; i < kRoots; i += 50) {
    await Promise.all(
      Array.from({ length: Math.min(50, kRoots - i) }, (_, j) => addThought(contexts.big, `Row number ${i + j + 1}`)),
    );
  }
});

after(async () => {
  const exit = await shared.harness?.close();
  if (exit) assert.equal(exit.code, 0, `the command host exited badly: ${shared.harness.host.stderr}`);
});

/** The main page showing `contextId` in its primary panel, once the stream is drawn. */
async function openStream(contextId) {
  await ask("context_switch", { to: contextId });
  const opened = await shared.harness.open("/index.html");
  await opened.page.locator(`[data-stream-list="${contextId}"] [data-item-key]`).first().waitFor();
  return opened;
}

const list = (page, contextId) => page.locator(`[data-stream-list="${contextId}"]`);

const scrollState = (page, contextId) =>
  list(page, contextId).evaluate((box) => ({
    fromBottom: box.scrollHeight - box.scrollTop - box.clientHeight,
    items: box.querySelectorAll(":scope > [data-item-key]").length,
    first: box.querySelector("[data-item-key]")?.textContent ?? "",
  }));

/** The key and offset of the first item whose bottom is below the box's top. */
const topItem = (page, contextId) =>
  list(page, contextId).evaluate((box) => {
    const top = box.getBoundingClientRect().top;
    for (const el of box.querySelectorAll("[data-item-key]")) {
      const r = el.getBoundingClientRect();
      if (r.bottom > top) return { key: el.getAttribute("data-item-key"), offset: Math.round(r.top - top) };
    }
    return null;
  });

test("a long stream opens at the newest thought, pages while scrolling up, stays bounded and jumps back", async () => {
  const { page, problems, context } = await openStream(contexts.big);
  const opened = await scrollState(page, contexts.big);
  assert.equal(opened.items, 100);
  assert.ok(opened.fromBottom < 80, `opened ${opened.fromBottom}px above the bottom`);
  await list(page, contexts.big).getByText(`Row number ${kRoots}`, { exact: true }).waitFor();

  // Scrolling to the top loads earlier pages; the window never holds more than 300 roots.
  // The loading line may show only briefly: a watcher in the page notes whether it ever did.
  await page.evaluate(() => {
    window.__sawLoading = false;
    new MutationObserver(() => {
      if (document.body.textContent.includes("Loading earlier notes…")) window.__sawLoading = true;
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  for (let round = 0; round < 4; round++) {
    const before = await scrollState(page, contexts.big);
    await list(page, contexts.big).evaluate((box) => (box.scrollTop = 0));
    await page.waitForFunction(
      ([id, first]) => document.querySelector(`[data-stream-list="${id}"] [data-item-key]`)?.textContent !== first,
      [contexts.big, before.first],
    );
    const after = await scrollState(page, contexts.big);
    assert.ok(after.items <= 300, `${after.items} roots held`);
  }
  assert.equal(await page.evaluate(() => window.__sawLoading), true);
  await page.getByRole("button", { name: "Jump to latest" }).click();
  await list(page, contexts.big).getByText(`Row number ${kRoots}`, { exact: true }).waitFor();
  await page.waitForFunction((id) => {
    const box = document.querySelector(`[data-stream-list="${id}"]`);
    return box && box.scrollHeight - box.scrollTop - box.clientHeight < 80;
  }, contexts.big);
  assert.equal(await page.getByRole("button", { name: "Jump to latest" }).count(), 0);
  await page.screenshot({ path: artifactPath("stream-long.png") });
  assert.deepEqual(problems, []);
  await context.close();
});

test("a thought added while reading higher up shows 1 new and moves nothing", async () => {
  const { page, problems, context } = await openStream(contexts.big);
  await list(page, contexts.big).evaluate((box) => (box.scrollTop = box.scrollHeight / 2));
  await page.waitForTimeout(100);
  const before = await topItem(page, contexts.big);
  await addThought(contexts.big, "Arrived while reading");
  const button = page.getByRole("button", { name: "1 new" });
  await button.waitFor();
  assert.deepEqual(await topItem(page, contexts.big), before);
  await button.click();
  await page.waitForFunction((id) => {
    const box = document.querySelector(`[data-stream-list="${id}"]`);
    return box && box.scrollHeight - box.scrollTop - box.clientHeight < 80;
  }, contexts.big);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the reading place comes back after switching to another context and back", async () => {
  await addThought(contexts.small, "A kiln thought");
  const { page, problems, context } = await openStream(contexts.big);
  await list(page, contexts.big).evaluate((box) => (box.scrollTop = box.scrollHeight / 3));
  await list(page, contexts.big).dispatchEvent("scroll");
  await page.waitForTimeout(100);
  const place = await topItem(page, contexts.big);
  await ask("context_switch", { to: contexts.small });
  await page.locator(`[data-stream-list="${contexts.small}"] [data-item-key]`).first().waitFor();
  await ask("context_switch", { to: contexts.big });
  await page.locator(`[data-stream-list="${contexts.big}"] [data-item-key="${place.key}"]`).waitFor();
  const back = await topItem(page, contexts.big);
  assert.equal(back.key, place.key);
  assert.ok(Math.abs(back.offset - place.offset) <= 2, `offset ${back.offset} against ${place.offset}`);
  assert.deepEqual(problems, []);
  await context.close();
});

test("thought rows: the action's steps, answers oldest first, a branch that stays open", async () => {
  const id = (await ask("context_create", { input: { title: "Seed trays" } })).id;
  const action = await addThought(id, "Order the trays", "action");
  const question = await addThought(id, "Which compost?", "question");
  await ask("entry_answer", { question_id: question.id, body: "The peat-free one" });
  await ask("entry_answer", { question_id: question.id, body: "Or the leaf mould" });
  const parent = await addThought(id, "Watering plan");
  await addThought(id, "Mornings only", "thought", parent.id);
  const { page, problems, context } = await openStream(id);

  const row = page.locator(`[data-entry="${action.id}"]`);
  for (const [label, step] of [
    ["Mark in progress", "in_progress"],
    ["Mark done", "done"],
    ["Mark not done", "not_started"],
  ]) {
    await row.getByRole("checkbox", { name: label }).click();
    await row.locator(`[data-step="${step}"]`).waitFor();
  }

  const answers = await page.locator(`[data-entry="${question.id}"] [data-answer]`).allTextContents();
  assert.equal(answers.length, 2);
  assert.match(answers[0], /peat-free/);
  assert.match(answers[1], /leaf mould/);

  await page.getByRole("button", { name: "1 thought below" }).click();
  await page.locator("[data-stream-list]").getByText("Mornings only").waitFor();
  await page.waitForFunction(() => (localStorage.getItem("mor.branches") ?? "").length > 2);
  await page.reload();
  await page.locator("[data-stream-list]").getByText("Mornings only").waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("an edit against a thought changed elsewhere shows the conflict notice; both buttons work", async () => {
  const id = (await ask("context_create", { input: { title: "Glaze tests" } })).id;
  const t = await addThought(id, "Cone six glaze");
  const { page, problems, context } = await openStream(id);
  const row = page.locator(`[data-entry="${t.id}"]`);

  const editAndClash = async (outside, mine) => {
    await row.getByText(/glaze/i).first().dblclick();
    const area = row.getByRole("textbox", { name: "Edit thought" });
    await area.fill(mine);
    await ask("entry_update", { id: t.id, patch: { body: outside } });
    await area.press("Enter");
    await row.getByRole("alert").waitFor();
  };

  await editAndClash("Cone six glaze, changed elsewhere", "Cone six glaze, mine");
  await row.getByRole("button", { name: "Use the current version" }).click();
  await row.getByText("Cone six glaze, changed elsewhere").waitFor();

  await editAndClash("Cone six glaze, changed again", "Cone six glaze, kept mine");
  await row.getByRole("button", { name: "Keep mine" }).click();
  await row.getByText("Cone six glaze, kept mine").waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("a highlight from a selection across two paragraphs survives a reload, recolours, and a lost one is named", async () => {
  const id = (await ask("context_create", { input: { title: "Reading list" } })).id;
  const body = "**First** paragraph about pruning.\n\nSecond paragraph about grafting.";
  const t = await addThought(id, body);
  const { page, problems, context } = await openStream(id);
  const root = page.locator(`[data-hl-root="${t.id}"]`);
  await root.waitFor();
  await root.evaluate((el) => {
    const texts = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
    const a = texts.find((n) => n.textContent.includes("about pruning"));
    const b = texts.find((n) => n.textContent.includes("about grafting"));
    const range = document.createRange();
    range.setStart(a, a.textContent.indexOf("about"));
    range.setEnd(b, b.textContent.indexOf("about"));
    const sel = getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
  });
  await page.getByRole("toolbar", { name: "Highlight" }).getByRole("button", { name: "Highlight yellow" }).click();
  await root.locator("mark.mor-hl-yellow").first().waitFor();
  const stored = await ask("stream_page", { query: { context_id: id, limit: 10 } });
  const h = stored.entries.find((e) => e.id === t.id).highlights[0];
  assert.equal(body.slice(h.start, h.end), "about pruning.\n\nSecond paragraph ");

  await page.reload();
  await root.locator("mark.mor-hl-yellow").first().waitFor();
  await page.screenshot({ path: artifactPath("stream-highlight.png") });

  await root.locator("mark").first().click();
  await page.getByRole("toolbar", { name: "Highlight" }).getByRole("button", { name: "Highlight green" }).click();
  await root.locator("mark.mor-hl-green").first().waitFor();

  await ask("entry_update", { id: t.id, patch: { body: "Rewritten entirely." } });
  await page.getByText("1 highlight could not be kept after editing").waitFor();
  assert.deepEqual(problems, []);
  await context.close();
});

test("raw HTML, a script link and an image add no element and send no request", async () => {
  const id = (await ask("context_create", { input: { title: "Odd inputs" } })).id;
  const bodies = [
    "# Odd block\n\n<img src=\"https://images.example.test/x.png\" onerror=\"window.__pwned=1\">\n\nafter the block",
    "**bold** then <b onclick=\"window.__pwned=2\">inline</b> html",
    "[click](javascript:window.__pwned=3) and ![a pear](https://images.example.test/pear.png)",
  ];
  const rows = [];
  for (const b of bodies) rows.push(await addThought(id, b));
  const requests = [];
  const { page, problems, context } = await (async () => {
    await ask("context_switch", { to: id });
    const opened = await shared.harness.open("/index.html");
    opened.page.on("request", (r) => requests.push(r.url()));
    await opened.page.locator(`[data-stream-list="${id}"] [data-item-key]`).first().waitFor();
    return opened;
  })();
  for (const r of rows) await page.locator(`[data-hl-root="${r.id}"]`).waitFor();
  const found = await page.evaluate(
    (ids) =>
      ids.map((i) => {
        const el = document.querySelector(`[data-hl-root="${i}"]`);
        return {
          elements: el.querySelectorAll("img, b, script, [onerror], [onclick]").length,
          links: [...el.querySelectorAll("a")].map((a) => a.getAttribute("href")),
        };
      }),
    rows.map((r) => r.id),
  );
  assert.deepEqual(found, [
    { elements: 0, links: [] },
    { elements: 0, links: [] },
    { elements: 0, links: ["https://images.example.test/pear.png"] },
  ]);
  await page.getByText("Image: a pear").click();
  assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
  assert.ok(!requests.some((u) => u.includes("example.test")), requests.join(", "));
  assert.deepEqual(problems, []);
  await context.close();
});

test("Edit or Answer in a thought's or an answer's menu opens its field with the keyboard in it", async () => {
  const id = (await ask("context_create", { input: { title: "Tool shed" } })).id;
  const thought = await addThought(id, "Oil the hinges");
  const question = await addThought(id, "Which oil for the hinges?", "question");
  const answer = await ask("entry_answer", { question_id: question.id, body: "The light one" });
  const { page, problems, context } = await openStream(id);
  for (const [entry, menu, item, field, text] of [
    [thought, "Note actions", "Edit", "Edit thought", "Oil the hinges"],
    [answer, "Answer actions", "Edit", "Edit thought", "The light one"],
    [question, "Note actions", "Add another answer", "Your answer", ""],
  ]) {
    const row = page.locator(`[data-entry="${entry.id}"]`).first();
    await row.hover();
    await row.getByRole("button", { name: menu }).last().click();
    await page.getByRole("menuitem", { name: item, exact: true }).click();
    const area = row.getByRole("textbox", { name: field });
    await area.waitFor();
    await page.waitForFunction((name) => document.activeElement?.getAttribute("aria-label") === name, field);
    await page.keyboard.type(" twice");
    assert.equal(await area.inputValue(), `${text} twice`);
    await page.keyboard.press("Escape");
    await area.waitFor({ state: "detached" });
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test("with long lines not wrapped, a plain thought keeps its line and scrolls sideways", async () => {
  const id = (await ask("context_create", { input: { title: "Rope store" } })).id;
  const body = "Coil the long rope on the left hook and the short ones on the right, ".repeat(6).trim();
  const t = await addThought(id, body);
  await ask("context_switch", { to: id });
  const { page, problems, context } = await shared.harness.open("/index.html", { storage: { "mor.wrap": "off" } });
  const text = page.locator(`[data-entry="${t.id}"] [data-hl-root="${t.id}"]`);
  await text.waitFor();
  const shape = await text.evaluate((e) => ({
    lines: e.clientHeight / parseFloat(getComputedStyle(e).lineHeight),
    wider: e.scrollWidth > e.clientWidth,
  }));
  assert.ok(shape.lines < 2 && shape.wider, `the body wraps: ${JSON.stringify(shape)}`);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a table in a thought is drawn with its cell borders and a header row", async () => {
  const id = (await ask("context_create", { input: { title: "Kiln log" } })).id;
  const t = await addThought(id, "| Cone | Heat |\n|---|---|\n| 6 | 1222 C |\n| 10 | 1305 C |");
  const { page, problems, context } = await openStream(id);
  const table = page.locator(`[data-entry="${t.id}"] table`);
  await table.waitFor();
  const look = (cell) =>
    table.locator(cell).first().evaluate((e) => {
      const s = getComputedStyle(e);
      return { border: s.borderTopWidth, padding: parseFloat(s.paddingLeft), weight: s.fontWeight };
    });
  const [head, cell] = [await look("th"), await look("td")];
  assert.equal(cell.border, "1px");
  assert.ok(cell.padding > 0, "cells are padded");
  assert.equal(head.weight, "600");
  assert.deepEqual(problems, []);
  await context.close();
});

test("a first click on a thought's More opens its menu, also when the press is the first pointer event on it", async () => {
  const id = (await ask("context_create", { input: { title: "Loom threading" } })).id;
  const first = await addThought(id, "Warp the back beam first");
  const second = await addThought(id, "Count the heddles twice");
  const { page, problems, context } = await openStream(id);
  const menu = page.getByRole("menu", { name: "Note actions" });
  const more = (entry) => page.locator(`[data-entry="${entry.id}"] button[aria-label="Note actions"]`);
  const centre = async (entry) => {
    const box = await more(entry).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };

  // An ordinary click, the pointer coming from outside the row.
  await page.mouse.move(5, 5);
  const a = await centre(first);
  await page.mouse.click(a.x, a.y);
  await menu.waitFor();
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "detached" });

  // A press with no move before it (a tap, or a row that came under a resting pointer).
  const b = await centre(second);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", x: b.x, y: b.y, button: "left", clickCount: 1 });
  await cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: b.x, y: b.y, button: "left", clickCount: 1 });
  await menu.waitFor();
  assert.equal(await menu.getByRole("menuitem", { name: "Edit" }).count(), 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the day header has its theme's backdrop, over the rows that scroll under it", async () => {
  const themes = [
    // Liquid Glass blurs what is under the header behind the sticky tint; without blur it is nearly opaque.
    { storage: { "mor.theme": "glass" }, background: "rgba(20, 38, 48, 0.26)", filter: /blur\(30px\)/ },
    { storage: { "mor.theme": "glass", "mor.glass.blur": "off" }, background: "rgba(14, 20, 29, 0.97)", filter: /^none$/ },
    // Paper: the page's own colour and its dot grid.
    { storage: { "mor.theme": "paper-light" }, image: /radial-gradient/ },
  ];
  for (const theme of themes) {
    await ask("context_switch", { to: contexts.big });
    const opened = await shared.harness.open("/index.html", { storage: theme.storage });
    const { page, problems, context } = opened;
    const box = list(page, contexts.big);
    await box.locator("[data-item-key]").first().waitFor();
    await box.evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    const header = box.locator(".mor-day-header").first();
    await page.waitForFunction((id) => {
      const el = document.querySelector(`[data-stream-list="${id}"]`);
      const head = el?.querySelector(".mor-day-header");
      return head && Math.abs(head.getBoundingClientRect().top - el.getBoundingClientRect().top) < 1;
    }, contexts.big);
    const look = await header.evaluate((el) => {
      const s = getComputedStyle(el);
      const r = el.getBoundingClientRect();
      const onTop = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return { background: s.backgroundColor, filter: s.backdropFilter || s.webkitBackdropFilter, image: s.backgroundImage, onTop: el.contains(onTop) };
    });
    assert.ok(look.onTop, "the header is drawn over the rows under it");
    if (theme.background) assert.equal(look.background, theme.background);
    if (theme.filter) assert.match(look.filter, theme.filter);
    if (theme.image) assert.match(look.image, theme.image);
    await page.screenshot({ path: artifactPath(`stream-day-header-${Object.values(theme.storage).join("-")}.png`) });
    assert.deepEqual(problems, []);
    await context.close();
  }
});
