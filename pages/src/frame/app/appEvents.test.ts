// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { ChangeBatch } from "../changes/changeTypes";
import { kFlushDidNotFinish, answerFlushRequest, flushAll, registerFlusher } from "../store/flushRegistry";
import { FakeBridge, type FakeCall } from "../testing/fakeBridge";
import { createUiStore, type UiStore, type View } from "../ui/uiStore";
import {
  appShortcutContext,
  kFocusComposerEvent,
  wireAppEvents,
  type AppEventsDeps,
  type AppShortcutContext,
  type SettingsReply,
  type WorkspaceOps,
} from "./appEvents";

let fake: FakeBridge;
let ui: UiStore;
let errors: string[];
let target: EventTarget;
let frames: Array<() => void>;
let stops: Array<() => void>;

beforeEach(() => {
  vi.useFakeTimers();
  fake = new FakeBridge("main");
  fake.handler = () => null;
  vi.stubGlobal("__morBridge", fake.object);
  ui = createUiStore();
  errors = [];
  target = new EventTarget();
  frames = [];
  stops = [];
});

afterEach(() => {
  for (const stop of stops) stop();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

type FakeWorkspace = { [K in keyof WorkspaceOps]: Mock<WorkspaceOps[K]> };

function fakeWorkspace(): FakeWorkspace {
  return {
    activeId: vi.fn(() => "p1"),
    isContextPanel: vi.fn((id: string) => id === "p1"),
    readerOn: vi.fn(() => false),
    setReaderMode: vi.fn(),
    cyclePanels: vi.fn(),
    toggleSidebar: vi.fn(),
    showSidebar: vi.fn(),
    closeActivePanel: vi.fn(),
    reopenClosedPanel: vi.fn(),
    togglePanelMaximized: vi.fn(),
    revealPrimaryPanel: vi.fn(),
  };
}

interface Setup {
  seqFailures?: number;
  contexts?: string[];
  settings?: SettingsReply;
}

function wire(setup: Setup = {}, overrides: Partial<AppEventsDeps> = {}) {
  let failuresLeft = setup.seqFailures ?? 0;
  let failureCount = 0;
  const started: number[] = [];
  const feed = { push: vi.fn((_batch: ChangeBatch) => {}), catchUp: vi.fn(async () => {}) };
  const startSync = vi.fn(async () => {
    if (failuresLeft > 0) {
      failuresLeft--;
      throw new Error(`state not managed (${++failureCount})`);
    }
    started.push(Date.now());
  });
  const workspace = fakeWorkspace();
  const deps: AppEventsDeps = {
    listen: (event, cb) => fake.object.listen(event, cb),
    feed,
    startSync,
    getSettings: vi.fn(async () => setup.settings ?? {}),
    contextIds: () => setup.contexts ?? ["c1"],
    ui,
    toast: { info: vi.fn(), error: (text) => void errors.push(text) },
    errorText: (value) => (value instanceof Error ? value.message : String(value)),
    applyAppearance: vi.fn(),
    flushAll: vi.fn(async () => ({ failed: 0, message: null })),
    answerFlushRequest: vi.fn(async () => {}),
    flushOpenBranches: vi.fn(),
    showBar: vi.fn(async () => null),
    zoomActionForKey: (e) => ((e.ctrlKey || e.metaKey) && e.key === "=" ? "in" : undefined),
    runZoomAction: vi.fn(),
    shortcutBindings: () => ({ readerToggle: "Alt+R" }),
    dispatchRegisteredShortcut: vi.fn(() => false),
    workspace,
    target: target as unknown as AppEventsDeps["target"],
    activeElement: () => document.activeElement,
    nextFrame: (run) => void frames.push(run),
    revealAskedThought: vi.fn(),
    revealAskKey: "mor.reveal-thought",
    ...overrides,
  };
  const stop = wireAppEvents(deps);
  stops.push(stop);
  return { deps, feed, startSync, workspace, started, stop };
}

const runFrames = () => {
  const due = frames;
  frames = [];
  for (const run of due) run();
};

describe("start-up", () => {
  it("starts normally about 2 seconds after 10 failures, with no error toast", async () => {
    const { startSync, deps, started } = wire({ seqFailures: 10 });
    await vi.advanceTimersByTimeAsync(1999);
    expect(started).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(started).toHaveLength(1);
    expect(startSync).toHaveBeenCalledTimes(11);
    expect(deps.getSettings).toHaveBeenCalledTimes(1);
    expect(errors).toEqual([]);
  });

  it("after 61 failures shows one toast with the last failure's text and tries no more", async () => {
    const { startSync } = wire({ seqFailures: 1000 });
    await vi.advanceTimersByTimeAsync(60 * 200);
    expect(startSync).toHaveBeenCalledTimes(61);
    expect(errors).toEqual(["state not managed (61)"]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(startSync).toHaveBeenCalledTimes(61);
    expect(errors).toHaveLength(1);
  });

  it("retries when reading the settings fails, starting to follow the vault again", async () => {
    const getSettings = vi.fn().mockRejectedValueOnce(new Error("settings unreadable")).mockResolvedValue({});
    const { startSync } = wire({}, { getSettings });
    await vi.advanceTimersByTimeAsync(200);
    expect(startSync).toHaveBeenCalledTimes(2);
    expect(getSettings).toHaveBeenCalledTimes(2);
    expect(errors).toEqual([]);
  });

  it.each<[string, string | null, string[], string | null, string | null]>([
    ["selects a remembered context that is in the list", "c2", ["c1", "c2"], null, "c2"],
    ["does not select one that is no longer in the list", "gone", ["c1"], null, null],
    ["leaves an active context chosen meanwhile", "c2", ["c1", "c2"], "c1", "c1"],
    ["selects nothing when none is remembered", null, ["c1"], null, null],
  ])("%s", async (_, remembered, contexts, before, after) => {
    ui.setState({ contextId: before, view: "inbox" });
    wire({ contexts, settings: { active_context_id: remembered } });
    await vi.advanceTimersByTimeAsync(0);
    expect(ui.getState().contextId).toBe(after);
    expect(ui.getState().view).toBe("inbox");
    expect(fake.calls).toEqual([]);
  });

  it.each<[SettingsReply, string[]]>([
    [{ capture_error: "Could not register Ctrl+Shift+Space", switch_error: "Could not register Ctrl+Shift+J" }, ["Could not register Ctrl+Shift+Space"]],
    [{ capture_error: null, switch_error: "Could not register Ctrl+Shift+J" }, ["Could not register Ctrl+Shift+J"]],
    [{ capture_error: null, switch_error: null }, []],
  ])("reports a shortcut that could not be registered once: %o", async (settings, shown) => {
    wire({ settings });
    await vi.advanceTimersByTimeAsync(0);
    expect(errors).toEqual(shown);
  });

  it("waits for the event listeners, and gives up like any failure when they cannot be registered", async () => {
    const listen = vi.fn(() => {
      throw new Error("the shell bridge is not available");
    });
    const { startSync, deps } = wire({}, { listen });
    await vi.advanceTimersByTimeAsync(60 * 200);
    expect(startSync).toHaveBeenCalledTimes(61);
    expect(deps.getSettings).not.toHaveBeenCalled();
    expect(errors).toEqual(["the shell bridge is not available"]);
  });

  it("stops retrying once unmounted", async () => {
    const { startSync, stop } = wire({ seqFailures: 1000 });
    await vi.advanceTimersByTimeAsync(400);
    stop();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(startSync).toHaveBeenCalledTimes(3);
    expect(errors).toEqual([]);
  });
});

describe("the program's events", () => {
  it("listens to all four, and removes them all on unmount", () => {
    const { stop } = wire();
    const events = ["mor://changed", "mor://active-changed", "mor://main-hidden", "mor://flush"];
    expect(events.map((e) => fake.listenerCount(e))).toEqual([1, 1, 1, 1]);
    stop();
    return vi.advanceTimersByTimeAsync(0).then(() => {
      expect(events.map((e) => fake.listenerCount(e))).toEqual([0, 0, 0, 0]);
    });
  });

  it("pushes each change batch into the feed", () => {
    const { feed } = wire();
    const batch = { seq: 3, first_seq: 3, events: [], overflow: false };
    fake.emit("mor://changed", batch);
    expect(feed.push).toHaveBeenCalledWith(batch);
  });

  it("follows the program's switch of the active context and asks for the composer a frame later", () => {
    const { workspace } = wire();
    ui.setState({ view: "archive" });
    const focus = vi.fn();
    target.addEventListener(kFocusComposerEvent, focus);
    fake.emit("mor://active-changed", "c9");
    expect(ui.getState()).toMatchObject({ contextId: "c9", view: "working" });
    expect(workspace.revealPrimaryPanel).toHaveBeenCalledTimes(1);
    expect(focus).not.toHaveBeenCalled();
    runFrames();
    expect(focus).toHaveBeenCalledTimes(1);
    expect((focus.mock.calls[0][0] as CustomEvent).detail).toEqual({ auto: true });
  });

  it("looks for a thought to show in the context switched to, when the switch comes and when the ask does", () => {
    const { deps } = wire();
    fake.emit("mor://active-changed", "c9");
    expect(deps.revealAskedThought).toHaveBeenCalledWith("c9");
    const stored = (key: string, newValue: string | null) => target.dispatchEvent(Object.assign(new Event("storage"), { key, newValue }));
    stored("mor.reveal-thought", '{"contextId":"c9"}');
    stored("mor.theme", "glass");
    stored("mor.reveal-thought", null);
    expect(deps.revealAskedThought).toHaveBeenCalledTimes(2);
    expect(vi.mocked(deps.revealAskedThought).mock.calls[1]).toEqual(["c9"]);
  });

  it("saves when the window is hidden", () => {
    const { deps } = wire();
    fake.emit("mor://main-hidden", null);
    expect(deps.flushAll).toHaveBeenCalledTimes(1);
  });
});

describe("the quit's flush", () => {
  let unregister: Array<() => void>;
  beforeEach(() => void (unregister = []));
  afterEach(() => unregister.forEach((off) => off()));

  function flushDone(): FakeCall[] {
    return fake.calls.filter((c) => c.cmd === "app_flush_done");
  }

  it("reports a failing flusher with its text", async () => {
    unregister.push(registerFlusher(async () => null));
    unregister.push(registerFlusher(async () => "the note could not be saved"));
    wire({}, { flushAll, answerFlushRequest });
    fake.emit("mor://flush", { id: 4 });
    await vi.advanceTimersByTimeAsync(0);
    expect(flushDone().map((c) => c.args)).toEqual([{ id: 4, failed: 1, message: "the note could not be saved" }]);
  });

  it("answers that saving did not finish when the answer itself failed", async () => {
    let first = true;
    fake.handler = (call) => {
      if (call.cmd === "app_flush_done" && first) {
        first = false;
        throw "the state is gone";
      }
      return null;
    };
    wire({}, { flushAll, answerFlushRequest });
    fake.emit("mor://flush", { id: 5 });
    await vi.advanceTimersByTimeAsync(0);
    expect(flushDone().map((c) => c.args)).toEqual([
      { id: 5, failed: 0, message: null },
      { id: 5, failed: 1, message: kFlushDidNotFinish },
    ]);
  });
});

describe("focus and unload", () => {
  it("catches up and applies the appearance again when the window gains focus", () => {
    const { deps, feed } = wire();
    target.dispatchEvent(new Event("focus"));
    expect(deps.applyAppearance).toHaveBeenCalledTimes(2);
    expect(feed.catchUp).toHaveBeenCalledTimes(1);
  });

  it("writes the open branches and starts saving when the page unloads", () => {
    const { deps } = wire();
    target.dispatchEvent(new Event("beforeunload"));
    expect(deps.flushOpenBranches).toHaveBeenCalledTimes(1);
    expect(deps.flushAll).toHaveBeenCalledTimes(1);
  });

  it("leaves focus, unload and keys alone once unmounted", () => {
    const { deps, feed, stop } = wire();
    stop();
    target.dispatchEvent(new Event("focus"));
    target.dispatchEvent(new Event("beforeunload"));
    press("k", { ctrlKey: true });
    expect(feed.catchUp).not.toHaveBeenCalled();
    expect(deps.flushAll).not.toHaveBeenCalled();
    expect(deps.showBar).not.toHaveBeenCalled();
  });
});

type Mods = Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>>;

function press(key: string, mods: Mods = {}): KeyboardEvent {
  const e = new KeyboardEvent("keydown", { key, cancelable: true, ...mods });
  target.dispatchEvent(e);
  return e;
}

const ctrl: Mods = { ctrlKey: true };
const ctrlShift: Mods = { ctrlKey: true, shiftKey: true };

interface KeyCase {
  name: string;
  key: string;
  mods: Mods;
  view?: View;
  dialog?: boolean;
  bar?: string;
  ops?: Array<[keyof WorkspaceOps, ...unknown[]]>;
  viewAfter?: View;
  settings?: boolean;
  prevented: boolean;
}

const kKeyCases: KeyCase[] = [
  { name: "Ctrl+K with a dialog open still shows the bar to switch", key: "k", mods: ctrl, dialog: true, bar: "switch", prevented: true },
  { name: "Ctrl+Shift+K shows the bar to switch", key: "K", mods: ctrlShift, bar: "switch", prevented: true },
  { name: "Cmd+K shows the bar to switch", key: "k", mods: { metaKey: true }, bar: "switch", prevented: true },
  { name: "Ctrl+Alt+K does nothing", key: "k", mods: { ctrlKey: true, altKey: true }, prevented: false },
  { name: "Ctrl+B with a dialog open does nothing", key: "b", mods: ctrl, dialog: true, prevented: false },
  { name: "Ctrl+B in the Working view shows or hides the list", key: "b", mods: ctrl, ops: [["toggleSidebar"]], prevented: true },
  { name: "Ctrl+B elsewhere goes to work with the list shown", key: "b", mods: ctrl, view: "inbox", ops: [["showSidebar"]], viewAfter: "working", prevented: true },
  { name: "Ctrl+Shift+B is taken and does nothing more", key: "B", mods: ctrlShift, prevented: true },
  { name: "Ctrl+W closes the active panel", key: "w", mods: ctrl, ops: [["closeActivePanel"]], prevented: true },
  { name: "Ctrl+W outside the Working view closes nothing", key: "w", mods: ctrl, view: "knowledge", prevented: true },
  { name: "Ctrl+Shift+W is taken and does nothing more", key: "W", mods: ctrlShift, prevented: true },
  { name: "Ctrl+Shift+T goes to work and reopens a panel", key: "T", mods: ctrlShift, view: "archive", ops: [["reopenClosedPanel"]], viewAfter: "working", prevented: true },
  { name: "Ctrl+T alone does nothing", key: "t", mods: ctrl, prevented: false },
  { name: "Ctrl+Shift+M maximises the active group", key: "M", mods: ctrlShift, ops: [["togglePanelMaximized"]], prevented: true },
  { name: "Ctrl+Shift+M with a dialog open does nothing", key: "M", mods: ctrlShift, dialog: true, prevented: false },
  { name: "Ctrl+N shows the bar for a new context", key: "n", mods: ctrl, bar: "new", prevented: true },
  { name: "Ctrl+Shift+N does nothing", key: "N", mods: ctrlShift, prevented: false },
  { name: "Ctrl+S shows the bar for a checkpoint", key: "s", mods: ctrl, bar: "checkpoint", prevented: true },
  { name: "Ctrl+Shift+S shows the bar for a checkpoint", key: "S", mods: ctrlShift, bar: "checkpoint", prevented: true },
  { name: "Ctrl+2 with a dialog open goes to the Inbox", key: "2", mods: ctrl, dialog: true, viewAfter: "inbox", prevented: true },
  { name: "Ctrl+3 goes to Knowledge", key: "3", mods: ctrl, viewAfter: "knowledge", prevented: true },
  { name: "Ctrl+4 goes to the Archive", key: "4", mods: ctrl, viewAfter: "archive", prevented: true },
  { name: "Ctrl+1 goes back to work", key: "1", mods: ctrl, view: "inbox", viewAfter: "working", prevented: true },
  { name: "Ctrl+, opens the settings", key: ",", mods: ctrl, settings: true, prevented: true },
  { name: "F6 moves to the next panel", key: "F6", mods: {}, ops: [["cyclePanels", 1]], prevented: true },
  { name: "Shift+F6 moves to the previous panel", key: "F6", mods: { shiftKey: true }, ops: [["cyclePanels", -1]], prevented: true },
  { name: "F6 in the Inbox does nothing", key: "F6", mods: {}, view: "inbox", prevented: false },
  { name: "F6 with a dialog open does nothing", key: "F6", mods: {}, dialog: true, prevented: false },
  { name: "Ctrl+F6 does nothing", key: "F6", mods: ctrl, prevented: false },
  { name: "a plain letter does nothing", key: "k", mods: {}, prevented: false },
];

describe("the app-wide keys", () => {
  it.each(kKeyCases.map((c) => [c.name, c] as const))("%s", (_, c) => {
    const { deps, workspace } = wire();
    const view = c.view ?? "working";
    ui.setState({ view, dialog: c.dialog ? { type: "settings" } : null });
    const e = press(c.key, c.mods);
    expect(e.defaultPrevented).toBe(c.prevented);
    expect(vi.mocked(deps.showBar).mock.calls).toEqual(c.bar ? [[c.bar]] : []);
    for (const op of Object.keys(workspace) as Array<keyof WorkspaceOps>) {
      if (op === "activeId" || op === "isContextPanel" || op === "readerOn") continue;
      const expected = (c.ops ?? []).filter(([name]) => name === op).map(([, ...args]) => args);
      expect((workspace[op] as Mock).mock.calls, op).toEqual(expected);
    }
    expect(ui.getState().view).toBe(c.viewAfter ?? view);
    if (c.settings) expect(ui.getState().dialog).toEqual({ type: "settings" });
    else expect(ui.getState().dialog).toEqual(c.dialog ? { type: "settings" } : null);
  });

  it("the zoom keys come first and the event goes no further", () => {
    const { deps } = wire();
    const e = press("=", ctrl);
    const stopped = vi.spyOn(e, "stopPropagation");
    expect(e.defaultPrevented).toBe(true);
    expect(deps.runZoomAction).toHaveBeenCalledWith("in");
    expect(deps.dispatchRegisteredShortcut).not.toHaveBeenCalled();
    stopped.mockRestore();
  });

  it("a registered shortcut that takes the key ends it", () => {
    const dispatchRegisteredShortcut = vi.fn((_e: KeyboardEvent, _context: AppShortcutContext) => true);
    const { deps } = wire({}, { dispatchRegisteredShortcut });
    const e = new KeyboardEvent("keydown", { key: "k", ctrlKey: true, cancelable: true });
    const stopped = vi.spyOn(e, "stopPropagation");
    target.dispatchEvent(e);
    expect(e.defaultPrevented).toBe(true);
    expect(stopped).toHaveBeenCalled();
    expect(deps.showBar).not.toHaveBeenCalled();
    expect(dispatchRegisteredShortcut.mock.calls[0][0]).toBe(e);
  });

  it("a failing bar_show is left alone", async () => {
    wire({}, { showBar: () => Promise.reject(new Error("no window")) });
    press("k", ctrl);
    await vi.advanceTimersByTimeAsync(0);
    expect(errors).toEqual([]);
  });
});

describe("appShortcutContext", () => {
  function contextFor(view: View = "working", dialog = false) {
    const { deps, workspace } = wire();
    ui.setState({ view, dialog: dialog ? { type: "settings" } : null });
    return { context: appShortcutContext(deps) as AppShortcutContext<{ readerToggle: string }>, workspace };
  }

  it.each<[View, boolean, boolean]>([
    ["working", false, false],
    ["working", true, true],
    ["inbox", false, true],
  ])("in the %s view with a dialog open %s is blocked %s", (view, dialog, blocked) => {
    expect(contextFor(view, dialog).context.blocked).toBe(blocked);
  });

  it("names the bindings and the dock's active panel, and asks the workspace about panels", () => {
    const { context, workspace } = contextFor();
    expect(context.bindings).toEqual({ readerToggle: "Alt+R" });
    expect(context.activePanel).toBe("p1");
    expect([context.canRead("p1"), context.canRead("p2")]).toEqual([true, false]);
    context.readerOn("p1");
    expect(workspace.readerOn).toHaveBeenCalledWith("p1");
  });

  it.each<[string, string, boolean, boolean]>([
    ["a text field", "<input id=f>", true, true],
    ["inside an editable block", "<div contenteditable><span id=f tabindex=0>x</span></div>", true, true],
    ["a button", "<button id=f>go</button>", true, false],
    ["a text field, turning Reader mode off", "<textarea id=f></textarea>", false, false],
  ])("Reader mode on %s takes the focus away: %s %s", (_, html, on, blurred) => {
    const { context, workspace } = contextFor();
    document.body.innerHTML = html;
    const field = document.getElementById("f") as HTMLElement;
    field.focus();
    expect(document.activeElement).toBe(field);
    context.setReader("p1", on);
    expect(workspace.setReaderMode).toHaveBeenCalledWith("p1", on);
    expect(document.activeElement === field).toBe(!blurred);
  });

  it("cycling panels takes the focus away at once and again on the next frame", () => {
    const { context, workspace } = contextFor();
    document.body.innerHTML = "<button id=a>a</button><button id=b>b</button>";
    const [a, b] = ["a", "b"].map((id) => document.getElementById(id) as HTMLElement);
    a.focus();
    context.cyclePanel(-1);
    expect(workspace.cyclePanels).toHaveBeenCalledWith(-1);
    expect(document.activeElement).not.toBe(a);
    b.focus();
    runFrames();
    expect(document.activeElement).not.toBe(b);
  });
});
