import { describe, expect, it, vi } from "vitest";
import { FakeStorage } from "../../frame/appearance/fakes";
import { PageCommandError } from "../../frame/commands/pageCommandError";
import { createBarStore, kDestinationKey, kDraftKey, type BarDeps } from "./barStore";
import type { Recording, RecorderView } from "./VoiceRecorder";

const contexts = [
  { id: "c1", title: "Kiln repairs", last_active_at: 1 },
  { id: "c2", title: "Glaze tests", last_active_at: 2 },
];

function setup(entries: Record<string, string> = {}, overrides: Partial<BarDeps> = {}) {
  const storage = new FakeStorage(entries);
  const calls: [string, unknown][] = [];
  const timers: { ms: number; run: () => void }[] = [];
  let view: RecorderView = { phase: "idle", elapsedMs: 0, recording: null, error: null };
  const recorder = {
    get view() {
      return view;
    },
    start: vi.fn(async () => {}),
    stop: vi.fn(async () => {}),
    cancel: vi.fn(async () => {}),
    discard: vi.fn(() => set({ recording: null })),
    clearError: vi.fn(),
  };
  const note = (name: string) => async (arg?: unknown) => {
    calls.push([name, arg]);
    return { title: "Reply title", sha256: "f".repeat(64) };
  };
  const deps: BarDeps = {
    storage,
    contextList: async () => contexts,
    search: note("search"),
    blobPut: note("blob_put") as BarDeps["blobPut"],
    entryAdd: note("entry_add"),
    captureCreate: note("capture_create"),
    attachImages: note("attach"),
    contextSwitch: note("context_switch"),
    createAndSwitch: note("context_create_and_switch"),
    checkpointCreate: async (id, text) => void calls.push(["checkpoint_create", { id, text }]),
    hide: note("hide"),
    resize: note("resize"),
    recorder,
    later: (ms, run) => {
      timers.push({ ms, run });
      return () => {};
    },
    ...overrides,
  };
  const store = createBarStore(deps);
  function set(patch: Partial<RecorderView>) {
    view = { ...view, ...patch };
    store.getState().recorderChanged(view);
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { store, storage, calls, timers, recorder, setRecorder: set, settle };
}

const payload = { mode: "capture", active_context_id: "c2", active_context_title: "Glaze tests" };

describe("typing marks", () => {
  it("sets the question mark when a space follows a typed ?, and keeps the draft", () => {
    const { store, storage } = setup();
    store.getState().show(payload);
    store.getState().type("?");
    expect(store.getState().mark).toBeNull();
    store.getState().type("? ");
    expect(store.getState()).toMatchObject({ text: "", mark: "question" });
    expect(storage.getItem(kDraftKey)).toBe('{"mor":1,"text":"","mark":"question"}');
    store.getState().type("x");
    store.getState().removeMark();
    expect(storage.getItem(kDraftKey)).toBe('{"mor":1,"text":"x","mark":null}');
  });

  it("sets no mark for a pasted '? x' nor in the other modes", () => {
    const { store } = setup();
    store.getState().show(payload);
    store.getState().type("? x");
    expect(store.getState()).toMatchObject({ text: "? x", mark: null });
    store.getState().show({ ...payload, mode: "new" });
    store.getState().type("?");
    store.getState().type("? ");
    expect(store.getState()).toMatchObject({ text: "? ", mark: null });
  });
});

describe("showing the bar", () => {
  it("resets mode, text, lines, picker, hits and status, and keeps a choice only while something waits", async () => {
    const { store, storage, settle } = setup({
      [kDraftKey]: '{"mor":1,"text":"half a thought","mark":"insight"}',
      [kDestinationKey]: '{"id":"c1","title":"Kiln repairs"}',
    });
    expect(store.getState().chosen).toEqual({ id: "c1", title: "Kiln repairs" });
    store.setState({ pickerOpen: true, status: "error", message: "x", selected: 3, hits: [{ context_id: "c", snippet: "s" }] });
    store.setState({ lastSaved: { where: "Inbox", snippet: "a", quoted: true } });
    store.getState().show({ mode: "bogus", active_context_id: "c2", active_context_title: null });
    await settle();
    expect(store.getState()).toMatchObject({
      mode: "capture",
      text: "half a thought",
      mark: "insight",
      active: { id: "c2", title: "this context" },
      chosen: { id: "c1", title: "Kiln repairs" },
      pickerOpen: false,
      hits: [],
      selected: 0,
      status: "idle",
      message: "",
      lastSaved: null,
      contexts,
    });

    // With no draft and no recording waiting, the choice goes.
    storage.removeItem(kDraftKey);
    store.getState().show({ mode: "switch", active_context_id: null });
    expect(store.getState()).toMatchObject({ mode: "switch", text: "", mark: null, active: null, chosen: null });
    expect(storage.getItem(kDestinationKey)).toBeNull();
  });

  it("keeps the choice across a showing while a recording waits", () => {
    const { store, setRecorder } = setup({ [kDestinationKey]: '{"id":"c1","title":"Kiln repairs"}' });
    setRecorder({ recording: { bytes: new Blob(["a"]), ms: 10, mime: "audio/ogg", url: "blob:x" } });
    store.getState().show(payload);
    expect(store.getState().chosen?.id).toBe("c1");
  });

  it("drops a chosen context the list no longer has, and takes a new title", async () => {
    const { store, storage } = setup({
      [kDraftKey]: "plain draft",
      [kDestinationKey]: '{"id":"gone","title":"Old"}',
    });
    await store.getState().refresh();
    expect(store.getState().chosen).toBeNull();
    expect(storage.getItem(kDestinationKey)).toBeNull();
    store.getState().pick({ id: "c1", title: "Kiln" });
    await store.getState().refresh();
    expect(store.getState().chosen).toEqual({ id: "c1", title: "Kiln repairs" });
    expect(storage.getItem(kDestinationKey)).toBe('{"id":"c1","title":"Kiln repairs"}');
  });
});

describe("saving", () => {
  it("sends typed text into the shown destination and shows where it went", async () => {
    const { store, calls, storage } = setup({ "mor.composer-context": "c1" });
    store.getState().show(payload);
    await store.getState().refresh();
    store.getState().type("Cone 6 ");
    await store.getState().save(false);
    expect(calls.filter(([n]) => n === "entry_add")).toEqual([
      ["entry_add", { context_id: "c1", kind: "thought", body: "Cone 6 " }],
    ]);
    expect(store.getState().lastSaved).toEqual({ where: "Kiln repairs", snippet: "Cone 6", quoted: true });
    expect(storage.getItem(kDraftKey)).toBeNull();
  });

  it("does nothing with blank text and no recording, or while the recorder runs", async () => {
    const { store, calls, setRecorder } = setup();
    store.getState().show(payload);
    store.getState().type("  ");
    await store.getState().save(false);
    setRecorder({ phase: "recording" });
    store.getState().type("words");
    await store.getState().save(false);
    expect(calls.filter(([n]) => n === "entry_add" || n === "capture_create")).toEqual([]);
  });

  it("puts back text, mark and draft after a failure, joined to what was typed meanwhile, and keeps the recording", async () => {
    let fail: ((e: unknown) => void) | null = null;
    const { store, storage, recorder, setRecorder } = setup(
      {},
      { blobPut: () => new Promise((_, reject) => (fail = reject)) },
    );
    const held: Recording = { bytes: new Blob(["abc"]), ms: 900, mime: "audio/webm", url: "blob:y" };
    setRecorder({ recording: held });
    store.getState().show(payload);
    store.getState().type("?");
    store.getState().type("? ");
    store.getState().type("Which glaze");
    const saving = store.getState().save(false);
    expect(store.getState()).toMatchObject({ text: "", mark: null, saving: true });
    await store.getState().save(false); // a second request while one runs is ignored
    store.getState().type("and the kiln");
    await vi.waitFor(() => expect(fail).not.toBeNull());
    fail!(new PageCommandError("too_large", "That recording is too large (64 MB limit)"));
    await saving;
    expect(store.getState()).toMatchObject({
      text: "Which glaze\nand the kiln",
      mark: "question",
      status: "error",
      message: "That recording is too large (64 MB limit)",
      saving: false,
    });
    expect(store.getState().recorder.recording).toBe(held);
    expect(recorder.discard).not.toHaveBeenCalled();
    expect(storage.getItem(kDraftKey)).toBe('{"mor":1,"text":"Which glaze\\nand the kiln","mark":"question"}');
  });
});

describe("switch, new and checkpoint", () => {
  it("hides 300 ms after a success and goes back to idle", async () => {
    const { store, calls, timers } = setup();
    store.getState().show({ ...payload, mode: "new" });
    store.getState().type(" Pottery fair ");
    await store.getState().createFromText();
    expect(calls.at(-1)).toEqual(["context_create_and_switch", "Pottery fair"]);
    expect(store.getState()).toMatchObject({ status: "saved", message: "Started Reply title" });
    const hide = timers.find((t) => t.ms === 300)!;
    hide.run();
    expect(calls.at(-1)?.[0]).toBe("hide");
    expect(store.getState()).toMatchObject({ status: "idle", message: "" });
  });

  it("refuses a checkpoint without an active context and saves one with an empty note otherwise", async () => {
    const { store, calls } = setup();
    store.getState().show({ mode: "checkpoint" });
    await store.getState().saveCheckpoint();
    expect(store.getState().message).toMatch(/^No active context to checkpoint\. Switch to one first \(.+K\)\.$/);
    store.getState().show({ ...payload, mode: "checkpoint" });
    store.getState().type("   ");
    await store.getState().saveCheckpoint();
    expect(calls.at(-1)).toEqual(["checkpoint_create", { id: "c2", text: "" }]);
    expect(store.getState().message).toBe("Checkpoint saved · Glaze tests");
  });

  it("searches only from two characters, and drops a reply to an older text", async () => {
    const answers: ((v: unknown) => void)[] = [];
    const { store, timers } = setup({}, { search: () => new Promise((ok) => answers.push(ok)) });
    store.getState().show({ ...payload, mode: "switch" });
    store.getState().type("k");
    expect(timers.filter((t) => t.ms === 120)).toHaveLength(0);
    store.getState().type("ki");
    timers.at(-1)!.run();
    store.getState().type("kil");
    timers.at(-1)!.run();
    answers[0]({ entries: [{ context_id: "x", context_title: "Old", snippet: "old" }] });
    await Promise.resolve();
    expect(store.getState().hits).toEqual([]);
    answers[1]({ entries: [{ context_id: "y", context_title: "New", snippet: "new" }] });
    await Promise.resolve();
    expect(store.getState().hits.map((h) => h.context_id)).toEqual(["y"]);
  });
});

describe("opening a thought found in switch mode", () => {
  it("asks the main window to show the thought, then switches to its context", async () => {
    const { store, storage, calls } = setup();
    store.getState().show({ ...payload, mode: "switch" });
    await store.getState().refresh();
    store.setState({ hits: [{ id: "e7", context_id: "c9", context_title: "Pumice", snippet: "«pumice» grit" }], text: "pumice" });
    const at = Date.now();
    await store.getState().chooseRow(0);
    expect(calls.at(-1)).toEqual(["context_switch", "c9"]);
    const ask = JSON.parse(storage.getItem("mor.reveal-thought")!);
    expect(ask).toMatchObject({ contextId: "c9", entryId: "e7" });
    expect(ask.at).toBeGreaterThanOrEqual(at);
  });

  it("asks nothing for a context row", async () => {
    const { store, storage, calls } = setup();
    store.getState().show({ ...payload, mode: "switch" });
    await store.getState().refresh();
    await store.getState().chooseRow(0);
    expect(calls.at(-1)?.[0]).toBe("context_switch");
    expect(storage.getItem("mor.reveal-thought")).toBeNull();
  });
});

describe("pasted screenshots", () => {
  it("are refused without a destination and attached to the shown one otherwise", async () => {
    const { store, calls } = setup({}, { contextList: async () => [] });
    const file = new File(["png"], "image.png", { type: "image/png" });
    store.getState().show({ mode: "capture" });
    await store.getState().pasteImages([file]);
    expect(store.getState().message).toMatch(/^Screenshots are kept with a context\. Switch to one first \(.+K\)\.$/);
    store.getState().show(payload);
    await store.getState().pasteImages([file, file]);
    expect(calls.at(-1)).toEqual(["attach", "c2"]);
    expect(store.getState().lastSaved).toEqual({ where: "Glaze tests", snippet: "2 screenshots", quoted: false });
  });
});
