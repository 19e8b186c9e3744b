// The main page's start-up and its following of the vault, in Chromium against a command
// host whose state is registered only after a while, as the desktop program's may be.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startHarness } from "./harness.mjs";

// Long enough that a page opened on a busy machine still meets the refusals.
const kStateDelayMs = 8000;

let harness;
/** Every call a page sent, with when it was sent and what came back. */
const calls = [];
/** The host's own call, for the test's questions, which are not recorded. */
let ask;

before(async () => {
  process.env.MOR_HOST_STATE_DELAY_MS = String(kStateDelayMs);
  harness = await startHarness();
  const host = harness.host;
  const request = host.request.bind(host);
  ask = request;
  host.request = async (call) => {
    const entry = { cmd: call.cmd, args: call.args, at: Date.now() };
    calls.push(entry);
    entry.reply = await request(call);
    return entry.reply;
  };
});

after(async () => {
  const exit = await harness?.close();
  if (exit) assert.equal(exit.code, 0, `the command host exited badly: ${harness.host.stderr}`);
});

async function until(test, what, ms = 15_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const found = test();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const named = (cmd, from = 0) => calls.slice(from).filter((c) => c.cmd === cmd);
const answered = (c) => c.reply && "ok" in c.reply;

/** Whether the host answers the commands the data store reads through. */
async function hostHasContextReads() {
  const replies = await Promise.all(
    ["context_list", "context_summaries", "folder_list", "capture_inbox_count"].map((cmd) =>
      ask({ cmd, args: cmd === "context_summaries" ? { ids: [] } : cmd === "context_list" ? { filter: {} } : {} }),
    ),
  );
  return replies.every((r) => !(typeof r.error === "string" && r.error.endsWith("not found")));
}

test("start-up retries every 200 ms while the program's state is not ready", async () => {
  const { context, problems } = await harness.open("/index.html");
  const first = await until(() => named("change_seq").find(answered), "an answered change_seq");
  const refused = named("change_seq").filter((c) => c.at < first.at);
  // Refused with the shell's bare text until the state is there.
  assert.ok(refused.length >= 2, `only ${refused.length} refused attempts`);
  for (const c of refused) assert.equal(typeof c.reply.error, "string");
  const gaps = refused.slice(1).map((c, i) => c.at - refused[i].at);
  assert.ok(Math.min(...gaps) >= 150, `attempts came ${gaps.join(", ")} ms apart`);
  // The attempt that got the number goes on to read the data.
  await until(() => calls.find((c) => c.cmd === "context_list" && c.at >= first.at), "the data read after change_seq");
  if (await hostHasContextReads())
    await until(() => calls.find((c) => c.cmd === "settings_get" && c.at >= first.at && answered(c)), "settings_get");
  assert.deepEqual(problems, []);
  await context.close();
});

/** A main page that has finished its start-up and follows the vault. */
async function followingPage() {
  const opened = await harness.open("/index.html");
  const from = calls.length;
  await until(() => named("settings_get", from).find(answered), "the page's start-up");
  return opened;
}

async function createContext(page, title) {
  const created = await page.evaluate(
    (t) => window.__morBridge.invoke("context_create", { input: { title: t } }).catch((r) => ({ rejected: r })),
    title,
  );
  assert.equal(created.rejected, undefined, JSON.stringify(created.rejected));
  return created.id;
}

const summariesAsked = (id, from) =>
  named("context_summaries", from).find((c) => answered(c) && c.args.ids.includes(id));

test("a write in one page reaches another as a change and refreshes its contexts", async (t) => {
  if (!(await hostHasContextReads())) return t.skip("the host does not answer the context reads yet");
  const watching = await followingPage();
  const writing = await harness.open("/index.html");
  const from = calls.length;
  const id = await createContext(writing.page, "Written elsewhere");
  await until(() => summariesAsked(id, from), "the watching page to refresh the new context");
  assert.deepEqual(watching.problems, []);
  await writing.context.close();
  await watching.context.close();
});

test("a change batch that never arrived is fetched again by the catch-up", async (t) => {
  if (!(await hostHasContextReads())) return t.skip("the host does not answer the context reads yet");
  const watching = await followingPage();
  const writing = await harness.open("/index.html");
  // The next change event for the watching page is lost on the way.
  const deliver = watching.page.evaluate.bind(watching.page);
  let dropNext = true;
  watching.page.evaluate = (fn, arg) => {
    if (dropNext && Array.isArray(arg) && arg[0] === "mor://changed") {
      dropNext = false;
      return Promise.resolve();
    }
    return deliver(fn, arg);
  };
  const seqBefore = (await ask({ cmd: "change_seq", args: {} })).ok;
  const from = calls.length;
  const lost = await createContext(writing.page, "Lost on the way");
  const next = await createContext(writing.page, "Arrived");
  // The call is recorded when it is sent; its answer comes a moment later.
  const catchUp = await until(
    () => named("changes_since", from).find((c) => c.args.after === seqBefore && c.reply),
    "a catch-up from the last number the page saw",
  );
  assert.ok(answered(catchUp), JSON.stringify(catchUp.reply));
  await until(() => summariesAsked(lost, from), "the lost context to be refreshed");
  await until(() => summariesAsked(next, from), "the later context to be refreshed");
  assert.deepEqual(watching.problems, []);
  await writing.context.close();
  await watching.context.close();
});

test("the window gaining focus asks for what it may have missed", async (t) => {
  if (!(await hostHasContextReads())) return t.skip("the host does not answer the context reads yet");
  const watching = await followingPage();
  const from = calls.length;
  await watching.page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await until(() => named("changes_since", from).find(answered), "a catch-up on focus");
  await watching.context.close();
});
