import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeStorage } from "../appearance/fakes";
import type { Flusher } from "../store/flushRegistry";
import { createUiStore } from "../ui/uiStore";
import { contextPanelType } from "../../views/contextPanel/contextPanelType";
import { createPanelRegistry, type PanelType } from "./panelRegistry";
import { layoutPanelIds } from "./validateWorkspace";
import { createWorkspaceController } from "./workspaceController";
import { ctx, FakeDock, nb, panel, workspaceOf } from "./workspaceFixtures";
import { kBrokenWorkspaceKey, kWorkspaceKey } from "./workspaceStorage";
import { createWorkspaceStore } from "./workspaceStore";
import type { Workspace } from "./workspace";

const notebookType: PanelType = {
  id: "exploration",
  label: "Notebook",
  icon: () => null,
  multiple: true,
  views: false,
  subject: "exploration",
  subjectOptional: false,
  minWidth: 360,
  minHeight: 260,
  component: () => null,
  useTitle: () => "Notebook",
  snapshot: (p) => ({ scroll: `at-${p.id}` }),
};

interface SetupOptions {
  saved?: Workspace | string;
  active?: string | null;
  storage?: FakeStorage | null;
  extraTypes?: PanelType[];
  dock?: boolean;
}

function setup({ saved, active = null, storage = new FakeStorage(), extraTypes = [], dock = true }: SetupOptions = {}) {
  if (storage && saved !== undefined)
    storage.map.set(kWorkspaceKey, typeof saved === "string" ? saved : JSON.stringify(saved));
  const store = createWorkspaceStore();
  const registry = createPanelRegistry();
  registry.register(contextPanelType);
  registry.register(notebookType);
  for (const type of extraTypes) registry.register(type);
  const ui = createUiStore();
  ui.setState({ contextId: active });
  const toasts: string[] = [];
  const flushers: Flusher[] = [];
  const frames: (() => void)[] = [];
  const events: string[] = [];
  let composerShown = 0;
  const controller = createWorkspaceController({
    store,
    registry,
    ui,
    storage: () => storage ?? undefined,
    toast: { info: (t) => void toasts.push(t), error: (t) => void toasts.push("error: " + t) },
    registerFlusher: (f) => {
      flushers.push(f);
      return () => {};
    },
    showComposer: () => void composerShown++,
    nextFrame: (run) => void frames.push(run),
    sendFocusComposer: () => void events.push("focus-composer"),
    now: () => 1234,
  });
  controller.loadWorkspaceStore(layoutPanelIds);
  const fake = new FakeDock();
  if (dock) {
    for (const id of Object.keys(store.getState().ws.instances)) fake.panels.push(id);
    controller.attachDock(fake);
  }
  const ws = () => store.getState().ws;
  return {
    controller,
    store,
    ui,
    storage,
    toasts,
    flushers,
    frames,
    events,
    dock: fake,
    ws,
    ids: () => Object.keys(ws().instances),
    composerShown: () => composerShown,
  };
}

describe("loading", () => {
  it("on a first start opens one empty primary-and-composer panel, with no notice", () => {
    const t = setup();
    const [only] = Object.values(t.ws().instances);
    expect(only).toMatchObject({ type: "context", subject: null });
    expect(t.ws().roles).toEqual({ primary: only.id, composer: only.id });
    expect(t.ws().sidebar).toEqual({ visible: true, width: 272 });
    expect(t.store.getState().loaded).toBe(true);
    expect(t.toasts).toEqual([]);
    expect(t.storage?.map.get("mor.open-contexts")).toBe("[]");
  });

  it("shows every problem in one notice and keeps the text that could not be used", () => {
    const t = setup({ saved: '{"v":3}' });
    expect(t.toasts).toEqual([
      "Your workspace was restored with changes: the saved workspace is from a newer version of Moraine.",
    ]);
    expect(t.storage?.map.get(kBrokenWorkspaceKey)).toBe('{"v":3}');
  });

  it("joins several problems with semicolons", () => {
    const t = setup({ saved: JSON.stringify({ v: 2, instances: { m: panel("m", "map", null) }, layout: { grid: {}, panels: { m: {} } } }) });
    expect(t.toasts).toEqual([
      'Your workspace was restored with changes: a panel of an unknown kind ("map") was left out; ' +
        "the saved arrangement did not match the panels, so they were arranged the default way; " +
        "no saved panel could be restored, so a new one was opened.",
    ]);
  });

  it("opens the saved panels even when a type's restore throws", () => {
    const restore = vi.fn(() => {
      throw new Error("bad state");
    });
    const saved = workspaceOf([panel("a", "context", null), panel("n", "exploration", nb("n1"))], { primary: "a" });
    const t = setup({ saved, extraTypes: [], dock: false });
    expect(t.ids()).toEqual(["a", "n"]);
    const withThrowing = setup({ saved, extraTypes: [{ ...notebookType, id: "broken", restore }] });
    expect(withThrowing.ids()).toEqual(["a", "n"]);
    const breaking = workspaceOf([panel("b", "broken", null)], {});
    const t2 = setup({ saved: breaking, extraTypes: [{ ...notebookType, id: "broken", subject: null, restore }] });
    expect(restore).toHaveBeenCalledTimes(1);
    expect(t2.ids()).toEqual(["b"]);
    expect(t2.store.getState().loaded).toBe(true);
  });

  it("restores the composer role and lets the primary follow the active context", () => {
    const saved = workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", ctx("y"))], { primary: "gone" });
    const t = setup({ saved, active: "y" });
    expect(t.ws().roles).toEqual({ primary: "b", composer: "a" });
  });

  it("with no active context keeps a primary panel whose context another panel shows, else empties it", () => {
    const shared = workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", ctx("x"))], { primary: "a", composer: "a" });
    expect(setup({ saved: shared }).ws().instances.a.subject).toEqual(ctx("x"));
    const alone = workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", ctx("y"))], { primary: "a", composer: "a" });
    expect(setup({ saved: alone }).ws().instances.a.subject).toBeNull();
  });

  it("loads only once, and without local storage makes no saver", () => {
    const t = setup({ storage: null });
    const id = t.ids()[0];
    t.controller.loadWorkspaceStore(layoutPanelIds);
    expect(t.ids()).toEqual([id]);
    expect(t.flushers).toEqual([]);
  });
});

describe("saving", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it("saves 400 ms after a change with the types' snapshots and the dock's layout, leaving the store as it was", () => {
    const t = setup({ saved: workspaceOf([panel("a", "context", null), panel("n", "exploration", nb("n1"), { note: 1 })], { primary: "a", composer: "a" }) });
    t.dock.layout = { grid: { root: 1 }, panels: { a: {}, n: {} } };
    t.controller.setSidebar({ width: 300 });
    expect(t.storage?.map.get(kWorkspaceKey)).not.toContain('"width":300');
    vi.advanceTimersByTime(400);
    const written = JSON.parse(t.storage!.map.get(kWorkspaceKey)!);
    expect(written.sidebar).toEqual({ visible: true, width: 300 });
    expect(written.layout).toEqual(t.dock.layout);
    expect(written.instances.n.state).toEqual({ note: 1, scroll: "at-n" });
    expect(t.ws().instances.n.state).toEqual({ note: 1 });
  });

  it("the flusher writes at once and reports success", async () => {
    const t = setup();
    t.controller.toggleSidebar();
    await expect(t.flushers[0]()).resolves.toBeNull();
    expect(JSON.parse(t.storage!.map.get(kWorkspaceKey)!).sidebar.visible).toBe(false);
  });

  it("writes back a hand-edited panel keyed __proto__ with the others", async () => {
    const saved = workspaceOf([panel("p", "context", null), panel("n", "exploration", nb("n1"))], { primary: "p", composer: "p" });
    const text = JSON.stringify(saved).replaceAll('"p"', '"__proto__"');
    const t = setup({ saved: text });
    expect(t.toasts).toEqual([]);
    t.controller.toggleSidebar();
    await expect(t.flushers[0]()).resolves.toBeNull();
    const written = JSON.parse(t.storage!.map.get(kWorkspaceKey)!);
    expect(Object.keys(written.instances)).toEqual(["__proto__", "n"]);
    expect(written.instances["__proto__"]).toMatchObject({ id: "__proto__", type: "context" });
    expect(written.roles).toMatchObject({ primary: "__proto__", composer: "__proto__" });
  });

  it("keeps the stored layout when no dock is attached, and writes nothing before the load", () => {
    const fresh = createWorkspaceController({
      store: createWorkspaceStore(),
      registry: createPanelRegistry(),
      ui: createUiStore(),
      storage: () => undefined,
      toast: { info: () => {}, error: () => {} },
      registerFlusher: () => () => {},
      showComposer: () => {},
      nextFrame: () => {},
      sendFocusComposer: () => {},
      now: () => 0,
    });
    expect(fresh.workspaceSnapshot()).toBeNull();
    const t = setup({ dock: false });
    t.controller.commitWorkspace({ ...t.ws(), layout: { kept: true } });
    expect(t.controller.workspaceSnapshot()?.layout).toEqual({ kept: true });
  });
});

describe("closing and reopening", () => {
  it("refuses to close the only panel", () => {
    const t = setup();
    const before = t.ws();
    expect(t.controller.closePanel(t.ids()[0])).toBe(false);
    expect(t.controller.closeActivePanel()).toBe(false);
    t.dock.active = t.ids()[0];
    expect(t.controller.closeActivePanel()).toBe(false);
    expect(t.ws()).toBe(before);
    expect(t.dock.calls).toEqual([]);
  });

  it("closes a panel, hands its roles on and can bring it back", () => {
    const saved = workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", ctx("x"))], { primary: "a", composer: "a" });
    const t = setup({ saved, active: "x" });
    t.dock.active = "a";
    expect(t.controller.closeActivePanel()).toBe(true);
    expect(t.ids()).toEqual(["b"]);
    expect(t.ws().roles).toEqual({ primary: "b", composer: "b" });
    expect(t.ws().closed[0]).toMatchObject({ id: "a", closedAt: 1234 });
    expect(t.dock.calls).toEqual(["remove a"]);
    expect(t.controller.reopenClosedPanel()).toBe(true);
    expect(t.ids()).toEqual(["b", "a"]);
    expect(t.dock.calls.slice(1)).toEqual(["add a", "focus a"]);
    expect(t.controller.reopenClosedPanel()).toBe(false);
  });

  it("takes a removal by the dock as a close, opening a fresh panel in the dock after the last one", () => {
    const t = setup({ saved: workspaceOf([panel("a", "context", ctx("x"))], { primary: "a", composer: "a" }), active: "x" });
    t.dock.panels.length = 0;
    t.controller.panelRemovedByDock("a");
    const [fresh] = t.ids();
    expect(fresh).not.toBe("a");
    expect(t.ws().closed.map((c) => c.id)).toEqual(["a"]);
    expect(t.ws().roles).toEqual({ primary: fresh, composer: fresh });
    expect(t.dock.panels).toEqual([fresh]);
    const before = t.ws();
    t.controller.panelRemovedByDock("a");
    expect(t.ws()).toBe(before);
  });
});

describe("opening panels", () => {
  it("Open beside makes a second panel, and after closing it brings that panel back with its state", () => {
    const saved = workspaceOf([panel("a", "context", ctx("x"))], { primary: "a", composer: "a" });
    const t = setup({ saved, active: "x" });
    const beside = t.controller.openContextBeside("x");
    expect(beside.id).not.toBe("a");
    expect(t.ids()).toEqual(["a", beside.id]);
    expect(t.dock.calls).toEqual([`add ${beside.id}`, `focus ${beside.id}`]);
    t.controller.patchPanelState(beside.id, { details: true });
    t.controller.closePanel(beside.id);
    const again = t.controller.openContextBeside("x");
    expect(again).toEqual({ ...beside, state: { details: true } });
    expect(t.ws().closed).toEqual([]);
  });

  it("opening a notebook open in a collapsed group uncollapses and focuses it, making no second panel", () => {
    const saved = workspaceOf([panel("a", "context", null), panel("n", "exploration", nb("n1"))], { primary: "a", composer: "a" });
    const t = setup({ saved });
    t.dock.collapsedIds.add("n");
    const before = t.ws();
    expect(t.controller.openPanel("exploration", nb("n1"))?.id).toBe("n");
    expect(t.ws()).toBe(before);
    expect(t.dock.calls).toEqual(["collapse n false", "focus n"]);
  });

  it("gives null for an unknown type", () => {
    const t = setup();
    expect(t.controller.openPanel("map", null)).toBeNull();
  });

  it("a panel opened while the primary role names nothing gives the role to a panel of the active context", () => {
    const saved = workspaceOf([panel("n", "exploration", nb("n1")), panel("a", "context", ctx("x"))], { primary: "a", composer: "a" });
    const t = setup({ saved, active: "x" });
    t.controller.commitWorkspace({ ...t.ws(), roles: { composer: "a" } });
    const opened = t.controller.openPanel("exploration", nb("n2"));
    expect(opened?.subject).toEqual(nb("n2"));
    expect(t.ws().roles).toEqual({ composer: "a", primary: "a" });
  });

  it("a context panel opened with no active context follows once the context becomes active", () => {
    const t = setup({ saved: workspaceOf([panel("n", "exploration", nb("n1"))], {}) });
    const opened = t.controller.openPanel("context", ctx("x"));
    expect(t.ws().roles.primary).toBeUndefined();
    t.ui.setState({ contextId: "x" });
    expect(t.ws().roles).toMatchObject({ primary: opened!.id });
  });
});

describe("following the active context", () => {
  it("with no active context keeps the primary panel, empty, titled No context open", () => {
    const t = setup({ saved: workspaceOf([panel("a", "context", ctx("x"))], { primary: "a", composer: "a" }), active: "x" });
    t.ui.setState({ contextId: null });
    expect(t.ids()).toEqual(["a"]);
    expect(t.ws().instances.a.subject).toBeNull();
  });

  it("switching to a context another panel shows makes it primary; an empty old primary leaves unremembered", () => {
    const saved = workspaceOf([panel("a", "context", null), panel("b", "context", ctx("y"))], { primary: "a", composer: "a" });
    const t = setup({ saved });
    t.ui.setState({ contextId: "y" });
    expect(t.ids()).toEqual(["b"]);
    expect(t.ws().roles).toEqual({ primary: "b", composer: "b" });
    expect(t.ws().closed).toEqual([]);
    expect(t.dock.calls).toEqual(["remove a"]);
  });

  it("writes the open contexts, and the composer's context while it is not in the primary panel", () => {
    const saved = workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", ctx("y"))], { primary: "a", composer: "b" });
    const t = setup({ saved, active: "x" });
    expect(t.storage?.map.get("mor.open-contexts")).toBe('["x","y"]');
    expect(t.storage?.map.get("mor.composer-context")).toBe("y");
    t.controller.moveComposerTo("a");
    expect(t.storage?.map.has("mor.composer-context")).toBe(false);
  });

  it("revealing the primary panel uncollapses it without focusing, and makes one when it is missing", () => {
    const t = setup({ saved: workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", null)], { primary: "a", composer: "a" }), active: "x" });
    t.dock.collapsedIds.add("a");
    t.controller.revealPrimaryPanel();
    expect(t.dock.calls).toEqual(["collapse a false"]);
    t.controller.commitWorkspace({ ...t.ws(), roles: { primary: null, composer: "b" } });
    t.controller.revealPrimaryPanel();
    expect(t.ws().roles.primary).toBe("a");
  });
});

describe("closing the panels of a deleted subject", () => {
  const isX = (s: { kind: string; id: string }) => s.kind === "context" && s.id === "x";

  it("empties the primary panel, closes the others and says how many", () => {
    const saved = workspaceOf(
      [panel("p", "context", ctx("x")), panel("b", "context", ctx("x")), panel("c", "context", ctx("x")), panel("d", "context", ctx("y"))],
      { primary: "p", composer: "b" },
    );
    const t = setup({ saved, active: "x" });
    t.controller.closePanelsOfSubject(isX);
    expect(t.ids()).toEqual(["p", "d"]);
    expect(t.ws().instances.p.subject).toBeNull();
    expect(t.ws().roles).toEqual({ primary: "p", composer: "p" });
    expect(t.ws().closed).toEqual([]);
    expect(t.dock.calls).toEqual(["remove b", "remove c"]);
    expect(t.toasts).toEqual(["2 panels showed contexts that were deleted, so they were closed."]);
  });

  it("uses the singular notice for one panel and none when asked to be quiet", () => {
    const saved = workspaceOf([panel("p", "context", null), panel("b", "context", ctx("x")), panel("n", "exploration", nb("n1"))], { primary: "p" });
    const t = setup({ saved });
    t.controller.closePanelsOfSubject(isX);
    expect(t.toasts).toEqual(["A panel showed a context that was deleted, so it was closed."]);
    t.controller.closePanelsOfSubject((s) => s.kind === "exploration", false);
    expect(t.ids()).toEqual(["p"]);
    expect(t.toasts).toHaveLength(1);
  });

  it("opens the default panel in the dock when the deleted subject's panel was the only one", () => {
    const t = setup({ saved: workspaceOf([panel("n", "exploration", nb("n1"))], {}) });
    t.controller.closePanelsOfSubject((s) => s.kind === "exploration", false);
    const [fresh] = t.ids();
    expect(t.dock.calls).toEqual(["remove n", `add ${fresh}`]);
  });
});

describe("the composer", () => {
  const twoContexts = () =>
    workspaceOf([panel("a", "context", ctx("A")), panel("b", "context", ctx("B")), panel("e", "context", null)], {
      primary: "a",
      composer: "a",
    });

  it("does not move to a panel that shows no context, or that has it already", () => {
    const t = setup({ saved: twoContexts(), active: "A" });
    const before = t.ws();
    t.controller.moveComposerTo("e");
    t.controller.moveComposerTo("a");
    t.controller.moveComposerTo("missing");
    expect(t.ws()).toBe(before);
    expect(t.composerShown()).toBe(0);
  });

  it("carries the draft along, keeping the target's own below it, with a notice", () => {
    const t = setup({ saved: twoContexts(), active: "A" });
    t.storage!.map.set("mor.note.A", "X");
    t.storage!.map.set("mor.note.B", "Y");
    t.controller.moveComposerTo("b");
    expect(t.storage!.map.has("mor.note.A")).toBe(false);
    expect(JSON.parse(t.storage!.map.get("mor.note.B")!)).toMatchObject({ text: "X\n\nY" });
    expect(t.toasts).toEqual(["This context had an unsent draft of its own: it is kept below what you were writing."]);
    expect(t.ws().roles.composer).toBe("b");
    expect(t.composerShown()).toBe(1);
    expect(t.events).toEqual([]);
    t.frames.forEach((run) => run());
    expect(t.events).toEqual(["focus-composer"]);
  });

  it("empties the source without a notice when both drafts read the same", () => {
    const t = setup({ saved: twoContexts(), active: "A" });
    t.storage!.map.set("mor.note.A", "same");
    t.storage!.map.set("mor.note.B", "same");
    t.controller.moveComposerTo("b");
    expect(t.storage!.map.has("mor.note.A")).toBe(false);
    expect(JSON.parse(t.storage!.map.get("mor.note.B")!)).toMatchObject({ text: "same" });
    expect(t.toasts).toEqual([]);
  });

  it("focusComposer names the composer's context and panel, or null when it shows none", () => {
    const t = setup({ saved: twoContexts(), active: "A" });
    expect(t.controller.focusComposer()).toEqual({ context: "A", panel: "a" });
    expect(t.dock.calls).toEqual(["focus a"]);
    t.ui.setState({ contextId: null });
    expect(t.controller.focusComposer()).toBeNull();
  });
});

describe("dock pass-throughs and small settings", () => {
  it("drops a context on a group that shows it by revealing that panel, else opens one there", () => {
    const t = setup({ saved: workspaceOf([panel("a", "context", ctx("x"))], { primary: "a", composer: "a" }), active: "x" });
    t.dock.groups = { g1: ["a"] };
    t.dock.dropSpot = { groupId: "g1", zone: "center", rect: { left: 0, top: 0, width: 10, height: 10 } };
    expect(t.controller.dockDropTarget("x", 5, 5)).toMatchObject({ groupId: "g1", zone: "center", open: true });
    expect(t.controller.dockDropTarget("y", 5, 5)?.open).toBe(false);
    t.controller.dropContextOnDock("x", { groupId: "g1", zone: "center" });
    expect(t.ids()).toEqual(["a"]);
    expect(t.dock.calls).toEqual(["focus a"]);
    t.controller.dropContextOnDock("x", { groupId: "g1", zone: "right" });
    const [, added] = t.ids();
    expect(t.dock.calls.slice(1)).toEqual([`add ${added} g1 right`, `focus ${added}`]);
  });

  it("passes collapse, maximize and cycling to the dock, and answers false without one", () => {
    const t = setup();
    t.controller.togglePanelMaximized();
    t.controller.cyclePanels(-1);
    expect(t.controller.setPanelCollapsed("a", true)).toBe(true);
    expect(t.dock.calls).toEqual(["maximize active", "cycle -1", "collapse a true"]);
    t.controller.detachDock(t.dock);
    expect(t.controller.setPanelCollapsed("a", true)).toBe(false);
    expect(t.controller.dockDropTarget("x", 0, 0)).toBeNull();
  });

  it("sets Reader mode only when it differs", () => {
    const t = setup();
    const [id] = t.ids();
    expect(t.controller.readerOn(id)).toBe(false);
    t.controller.setReaderMode(id, true);
    const on = t.ws();
    expect(t.controller.readerOn(id)).toBe(true);
    t.controller.setReaderMode(id, true);
    expect(t.ws()).toBe(on);
  });

  it("clamps the sidebar width and commits only a change", () => {
    const t = setup();
    const before = t.ws();
    t.controller.setSidebar({ width: 272.2 });
    expect(t.ws()).toBe(before);
    t.controller.setSidebar({ width: 9999 });
    t.controller.toggleSidebar();
    expect(t.ws().sidebar).toEqual({ visible: false, width: 420 });
  });

  it("finds the panel showing a context, the primary first", () => {
    const saved = workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", ctx("x"))], { primary: "b", composer: "b" });
    const t = setup({ saved, active: "x" });
    expect(t.controller.panelShowingContext("x")?.id).toBe("b");
    expect(t.controller.panelShowingContext("y")).toBeUndefined();
  });

  it("records what the dock reports", () => {
    const t = setup();
    t.controller.setDockState({ collapsed: [{ ids: ["a"], auto: true }], activeId: "a", maximized: true, visibleCount: 2 });
    expect(t.store.getState()).toMatchObject({ activeId: "a", maximized: true, visibleCount: 2, collapsed: [{ ids: ["a"], auto: true }] });
  });
});

