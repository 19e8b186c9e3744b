// The capture bar in Chromium against a real command host, in the window
// labelled "capture", recording from Chromium's made-up microphone: captures
// into a context and into the Inbox, voice notes, a failed save, checkpoints,
// refused pastes, and the bar hiding after a switch or a new context.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { artifactPath, harnessForFile } from "./harness.mjs";

const shared = harnessForFile({ before, after, assert });
const ask = shared.ask;

let kiln;
let glaze;
let seeded;

// The two contexts every case uses, made once the harness is up.
function seed() {
  seeded ??= (async () => {
    kiln = await ask("context_create", { input: { title: "Kiln repairs" } });
    glaze = await ask("context_create", { input: { title: "Glaze tests" } });
  })();
  return seeded;
}

/**
 * Opens the bar with the window commands noted instead of sent (the host has
 * no window), and `canned` answers of the test's own; shows it with `shown`.
 */
async function openBar({ shown = {}, canned = {}, storage, tutorial = false, context } = {}) {
  const windowCalls = [];
  const note = (cmd) => (args) => {
    windowCalls.push({ cmd, args, at: Date.now() });
    return { ok: null };
  };
  const opened = await shared.harness.open("/capture.html", {
    window: "capture",
    tutorial,
    storage,
    context,
    viewport: { width: 680, height: 420 },
    canned: {
      capture_window_hide: note("capture_window_hide"),
      capture_window_resize: note("capture_window_resize"),
      capture_window_set_sticky: note("capture_window_set_sticky"),
      ...canned,
    },
  });
  const { page } = opened;
  await page.locator("[data-capture-bar]").waitFor();
  await show(page, shown);
  return { ...opened, windowCalls };
}

async function show(page, { mode = "capture", active = kiln } = {}) {
  await page.evaluate(
    (payload) => window.__morDeliver("mor://bar-shown", payload),
    { mode, active_context_id: active?.id ?? null, active_context_title: active?.title ?? null },
  );
  await page.locator(`[data-capture-bar][data-mode="${mode}"]`).waitFor();
  // The list arrives after the showing; the header names the destination once it has.
  await page.waitForFunction(() => document.activeElement?.tagName === "TEXTAREA");
}

async function waitForCall(calls, cmd) {
  const deadline = Date.now() + 5000;
  while (Date.now() < deadline) {
    const found = calls.find((c) => c.cmd === cmd);
    if (found) return found;
    await new Promise((ok) => setTimeout(ok, 25));
  }
  assert.fail(`${cmd} was never called`);
}

/** Answers `cmd` from the host and notes when the answer went back to the page. */
function timed(cmd, answeredAt) {
  return async (args) => {
    const reply = await shared.harness.host.request({ cmd, args, window: "capture" });
    answeredAt.push(Date.now());
    return reply;
  };
}

const area = (page) => page.locator("[data-capture-bar] textarea");
const savedLine = (page) => page.locator("[data-value=saved-line]");
const captures = async () => (await ask("capture_list", { filter: {} })).map((item) => item.capture);
const inbox = async () => (await captures()).filter((c) => c.triage_state === "inbox");
const thoughts = async (context) => (await ask("entry_list", { context_id: context.id })).map((e) => `${e.kind} ${e.body}`);

test("Enter with a destination adds a thought to it and stores no capture", async () => {
  await seed();
  const { page, problems } = await openBar();
  const before = (await captures()).length;
  await area(page).pressSequentially("; the back shelf runs hot");
  assert.equal(await page.locator(".mark-chip").textContent(), "Insight");
  await page.keyboard.press("Enter");
  await savedLine(page).waitFor();
  assert.equal(await savedLine(page).textContent(), "Saved to Kiln repairs “the back shelf runs hot”");
  assert.ok((await thoughts(kiln)).includes("insight the back shelf runs hot"));
  assert.equal((await captures()).length, before);
  assert.equal(await area(page).inputValue(), "");
  await page.screenshot({ path: artifactPath("capture-bar-saved.png") });
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("Ctrl+Enter with the question mark stores '? text' in the Inbox", async () => {
  await seed();
  const { page, problems } = await openBar();
  await area(page).pressSequentially("? which cone for celadon");
  await page.keyboard.press("Control+Enter");
  await savedLine(page).waitFor();
  assert.equal(await savedLine(page).textContent(), "Saved to Inbox “which cone for celadon”");
  const stored = await inbox();
  assert.ok(stored.some((c) => c.raw_text === "? which cone for celadon" && c.source === "hotkey"));
  assert.deepEqual(problems, []);
  await page.context().close();
});

async function record(page, windowCalls, ms = 900) {
  await page.keyboard.press("Control+m");
  await page.locator("[data-value=recording]").waitFor();
  await page.waitForTimeout(ms);
  // Enter stops the recording; nothing is saved yet.
  await page.keyboard.press("Enter");
  await page.locator("[data-value=voice-note]").waitFor();
  const sticky = windowCalls.filter((c) => c.cmd === "capture_window_set_sticky").map((c) => c.args.sticky);
  assert.deepEqual(sticky, [true, false], "the bar stays up while recording");
}

test("a voice note with blank text goes to the Inbox; with text it is filed at once during the active context", async () => {
  await seed();
  const { page, problems, windowCalls } = await openBar({ shown: { active: glaze }, storage: { "mor.composer-context": kiln.id } });
  const inboxBefore = (await inbox()).length;
  await record(page, windowCalls);
  assert.equal((await inbox()).length, inboxBefore, "stopping saves nothing");
  assert.equal(await area(page).getAttribute("placeholder"), "What did you say? Type it, or leave it as audio.");
  await page.keyboard.press("Enter");
  await savedLine(page).waitFor();
  assert.equal(await savedLine(page).textContent(), "Saved to Inbox (add its text to file it) “Voice note”");
  const voice = (await inbox()).find((c) => c.audio_sha256);
  assert.ok(voice, "an Inbox voice note");
  assert.match(voice.audio_mime, /^audio\/webm/);
  assert.ok(voice.audio_ms > 0 && voice.audio_ms < 5000, `a length was kept: ${voice.audio_ms}`);
  assert.equal(voice.raw_text, "");

  await record(page, windowCalls.splice(0), 600);
  await area(page).pressSequentially("[] mix a test tile");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("[data-value=saved-line]")?.textContent?.includes("Kiln"));
  assert.equal(await savedLine(page).textContent(), "Saved to Kiln repairs “mix a test tile”");
  const filed = (await captures()).find((c) => c.raw_text === "mix a test tile");
  assert.equal(filed.triage_state, "filed");
  assert.equal(filed.during_context_id, glaze.id);
  assert.ok(filed.audio_sha256);
  assert.ok((await thoughts(kiln)).includes("action mix a test tile"));
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("Escape cancels a recording and leaves the bar up; a second Escape hides it", async () => {
  await seed();
  const { page, problems, windowCalls } = await openBar();
  await page.keyboard.press("Control+m");
  await page.locator("[data-value=recording]").waitFor();
  await page.screenshot({ path: artifactPath("capture-bar-recording.png") });
  await page.keyboard.press("Escape");
  await page.locator("[data-value=recording]").waitFor({ state: "detached" });
  assert.equal(await page.locator("[data-value=voice-note]").count(), 0, "a cancelled recording is not kept");
  assert.equal(windowCalls.filter((c) => c.cmd === "capture_window_hide").length, 0);
  await page.keyboard.press("Escape");
  await waitForCall(windowCalls, "capture_window_hide");
  assert.equal(windowCalls.filter((c) => c.cmd === "capture_window_hide").length, 1);
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("a failed save puts back the text and its mark, joined to what was typed meanwhile", async () => {
  await seed();
  let release;
  const held = new Promise((ok) => (release = ok));
  const { page, problems } = await openBar({
    canned: {
      entry_add: async () => {
        await held;
        return { error: { code: "busy", message: "the vault is busy. Try again" } };
      },
    },
  });
  await area(page).pressSequentially(": cone 6 is 1222 °C");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("[data-capture-bar] textarea")?.value === "");
  await area(page).pressSequentially("and cone 5");
  release();
  await page.locator("[data-status=error]").waitFor();
  assert.equal(await page.locator("[data-status=error]").textContent(), "the vault is busy. Try again");
  assert.equal(await area(page).inputValue(), "cone 6 is 1222 °C\nand cone 5");
  assert.equal(await page.locator(".mark-chip").textContent(), "Fact");
  const draft = await page.evaluate(() => localStorage.getItem("mor.capture.draft"));
  assert.deepEqual(JSON.parse(draft), { mor: 1, text: "cone 6 is 1222 °C\nand cone 5", mark: "fact" });
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("a checkpoint with blank text is saved with an empty note, and the bar hides 300 ms later", async () => {
  await seed();
  const answered = [];
  const { page, problems, windowCalls } = await openBar({
    shown: { mode: "checkpoint", active: kiln },
    canned: { checkpoint_create: timed("checkpoint_create", answered) },
  });
  assert.equal(await page.locator("[data-value=checkpoint-context]").textContent(), "Kiln repairs");
  await page.keyboard.press("Enter");
  await page.locator("[data-status=saved]").waitFor();
  assert.match(await page.locator("[data-status=saved]").textContent(), /Checkpoint saved · Kiln repairs$/);
  const list = await ask("checkpoint_list", { context_id: kiln.id });
  assert.equal(list.length, 1);
  assert.ok(list[0].note === "" || list[0].note === null, `note ${JSON.stringify(list[0].note)}`);
  const hide = await waitForCall(windowCalls, "capture_window_hide");
  assert.ok(hide.at - answered[0] >= 290, `it hid ${hide.at - answered[0]} ms after the success`);
  await page.locator("[data-status=saved]").waitFor({ state: "detached" });
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("without a destination a pasted screenshot is refused and the text stays", async () => {
  await seed();
  const { page, problems } = await openBar({ shown: { active: null } });
  assert.equal(await page.locator("[data-value=destination]").textContent(), "Inbox (no active context)");
  await area(page).pressSequentially("a note about the glaze");
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array([137, 80, 78, 71])], "image.png", { type: "image/png" }));
    const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
    document.querySelector("[data-capture-bar] textarea").dispatchEvent(event);
  });
  await page.locator("[data-status=error]").waitFor();
  assert.equal(
    await page.locator("[data-status=error]").textContent(),
    "Screenshots are kept with a context. Switch to one first (Ctrl+K).",
  );
  assert.equal(await area(page).inputValue(), "a note about the glaze");
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("switch and new modes make the context active and hide the bar 300 ms after", async () => {
  await seed();
  const answered = [];
  const { page, problems, windowCalls } = await openBar({
    shown: { mode: "switch", active: kiln },
    canned: {
      context_switch: timed("context_switch", answered),
      context_create_and_switch: timed("context_create_and_switch", answered),
    },
  });
  await area(page).pressSequentially("glaze");
  await page.locator("[data-switch-rows] [data-row-kind=context]").first().waitFor();
  const rows = await page.locator("[data-switch-rows] [role=option]").allTextContents();
  assert.ok(rows[0].startsWith("Glaze tests"), rows.join(" | "));
  await page.screenshot({ path: artifactPath("capture-bar-switch.png") });
  await page.keyboard.press("Enter");
  await page.locator("[data-status=saved]").waitFor();
  assert.match(await page.locator("[data-status=saved]").textContent(), /Switched to Glaze tests$/);
  const hidden = await waitForCall(windowCalls, "capture_window_hide");
  assert.ok(hidden.at - answered[0] >= 290, `hidden ${hidden.at - answered[0]} ms after the switch`);
  await page.locator("[data-status=saved]").waitFor({ state: "detached" });
  assert.equal((await ask("settings_get")).active_context_id, glaze.id);

  windowCalls.length = 0;
  await show(page, { mode: "new", active: glaze });
  await area(page).pressSequentially("Raku weekend");
  await page.screenshot({ path: artifactPath("capture-bar-new.png") });
  await page.keyboard.press("Enter");
  await page.locator("[data-status=saved]").waitFor();
  assert.match(await page.locator("[data-status=saved]").textContent(), /Started Raku weekend$/);
  const hiddenAgain = await waitForCall(windowCalls, "capture_window_hide");
  assert.ok(hiddenAgain.at - answered[1] >= 290, `hidden ${hiddenAgain.at - answered[1]} ms after the new context`);
  const listed = await ask("context_list", { filter: {} });
  assert.ok(listed.some((c) => c.title === "Raku weekend"));
  assert.deepEqual(problems, []);
  await page.context().close();
});

test("a thought found in switch mode 200 thoughts back is in view and flashed in the main window after Enter", async () => {
  await seed();
  const quarry = await ask("context_create", { input: { title: "Quarry log" } });
  let sought;
  for (let i = 0; i < 400; i += 50) {
    const made = await Promise.all(
      Array.from({ length: 50 }, (_, j) => {
        const n = i + j + 1;
        const body = n === 200 ? "Pumice vein found at bench 200" : `Bench reading ${n}`;
        return ask("entry_add", { input: { context_id: quarry.id, kind: "thought", body, parent_id: null } });
      }),
    );
    sought ??= made.find((e) => e.body.startsWith("Pumice"));
  }
  await ask("context_switch", { to: glaze.id });
  const main = await shared.harness.open("/index.html");
  await main.page.locator(`[data-stream-list="${glaze.id}"]`).waitFor();
  const bar = await openBar({ shown: { mode: "switch", active: glaze }, context: main.context });
  await area(bar.page).pressSequentially("pumice");
  await bar.page.locator("[data-switch-rows] [data-row-kind=note]").first().waitFor();
  await bar.page.keyboard.press("Enter");
  await bar.page.locator("[data-status=saved]").waitFor();

  const list = main.page.locator(`[data-stream-list="${quarry.id}"]`);
  const row = list.locator(`[data-entry="${sought.id}"]`);
  await row.waitFor();
  await main.page.waitForFunction(
    ([listId, rowId]) => {
      const box = document.querySelector(`[data-stream-list="${listId}"]`);
      const found = box?.querySelector(`[data-entry="${rowId}"]`);
      if (!box || !found?.classList.contains("mor-flash")) return false;
      const b = box.getBoundingClientRect();
      const r = found.getBoundingClientRect();
      return r.top >= b.top && r.bottom <= b.bottom;
    },
    [quarry.id, sought.id],
  );
  // The newest thought is far below: the stream was not left at its newest end.
  assert.equal(await list.getByText("Bench reading 400", { exact: true }).isVisible().catch(() => false), false);
  await main.page.screenshot({ path: artifactPath("capture-bar-reveal.png") });
  assert.deepEqual(main.problems, []);
  assert.deepEqual(bar.problems, []);
  await main.context.close();
});

test("in tutorial mode the bar says it saves into the example data", async () => {
  await seed();
  const { page, problems } = await openBar({ tutorial: true });
  const badge = page.getByText("Tutorial · demo data");
  await badge.waitFor();
  assert.equal(await badge.getAttribute("title"), "This bar saves into the tutorial's example data, not your own workspace");
  assert.deepEqual(problems, []);
  await page.context().close();
});
