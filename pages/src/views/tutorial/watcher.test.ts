import { describe, expect, it, vi } from "vitest";
import type { ChangeEvent } from "../../frame/changes/changeTypes";
import type { StreamSession } from "../../frame/sessions/streamSessions";
import type { PanelInstance } from "../../frame/workspace/workspace";
import type { TutorialEvent } from "./storyTypes";
import { fakeSources } from "./fakeSources";
import { startTutorialWatcher, type PromptBuilderSource } from "./watcher";

function rig(listNotebooks: () => Promise<unknown> = async () => []) {
  let promptListener = () => {};
  const prompt = { selected: 0, actions: ["a1"] };
  const promptSource: PromptBuilderSource = {
    subscribe: (l) => ((promptListener = l), () => {}),
    selected: () => prompt.selected,
    actionIds: () => prompt.actions,
  };
  const { sources, listeners, changes } = fakeSources(listNotebooks, promptSource);
  sources.data.setState({
    contexts: [
      { id: "d", title: "Build a desktop app" },
      { id: "t", title: "Plan a weekend trip" },
    ] as never,
  });
  const seen: TutorialEvent[] = [];
  const stop = startTutorialWatcher(sources, (e) => seen.push(e));
  const kinds = () => seen.map((e) => e.kind);
  return { sources, seen, stop, changes, kinds, prompt, promptChanged: () => promptListener(), listeners };
}

const panel = (id: string, type = "context", state: Record<string, unknown> = {}): PanelInstance => ({
  id,
  type,
  subject: null,
  state,
});
const notebookChange: ChangeEvent = {
  entity: "exploration",
  op: "updated",
  id: "n3",
  context_id: null,
  parent_id: null,
  ends: [],
};

describe("TutorialWatcher", () => {
  it("turns a switch of context into switched and a snapshot with its title", () => {
    const r = rig();
    r.sources.ui.setState({ contextId: "d" });
    r.sources.ui.setState({ contextId: "t" });
    expect(r.seen[0]).toEqual({ kind: "switched", from: null, to: "d", title: "Build a desktop app" });
    expect(r.seen[1]).toMatchObject({ kind: "now", view: "working", contextTitle: "Build a desktop app" });
    expect(r.seen[2]).toEqual({ kind: "switched", from: "d", to: "t", title: "Plan a weekend trip" });
  });

  it("gives a dialog only when its type differs from the one before", () => {
    const r = rig();
    r.sources.ui.getState().openDialog({ type: "settings" });
    r.sources.ui.getState().openDialog({ type: "settings", section: "ai" });
    r.sources.ui.getState().openDialog({ type: "convert" });
    r.sources.ui.getState().closeDialog();
    r.sources.ui.getState().openDialog({ type: "convert" });
    expect(r.seen).toEqual([
      { kind: "dialog", type: "settings" },
      { kind: "dialog", type: "convert" },
      { kind: "dialog", type: "convert" },
    ]);
  });

  it("reports new panels, a snapshot of their types and the active panel", () => {
    const r = rig();
    const ws = r.sources.workspace.getState().ws;
    r.sources.workspace.setState({ ws: { ...ws, instances: { p1: panel("p1", "context", { reader: true }) } }, activeId: "p1" });
    r.sources.workspace.setState({
      ws: { ...ws, instances: { p1: panel("p1"), p2: panel("p2", "exploration") } },
      activeId: "p2",
    });
    expect(r.seen).toEqual([
      { kind: "panel-opened", id: "p1", type: "context" },
      expect.objectContaining({ kind: "now", reader: true, contextPanels: 1, panels: ["context"] }),
      { kind: "panel", from: null, to: "p1" },
      { kind: "panel-opened", id: "p2", type: "exploration" },
      expect.objectContaining({ kind: "now", reader: false, contextPanels: 1, panels: ["context", "exploration"] }),
      { kind: "panel", from: "p1", to: "p2" },
    ]);
  });

  it("names the context panel opened last when a context is dropped, else the active panel", () => {
    const r = rig();
    r.sources.workspace.setState({ activeId: "p1" });
    r.sources.events.dispatchEvent(new Event("mor:context-dropped"));
    const ws = r.sources.workspace.getState().ws;
    r.sources.workspace.setState({ ws: { ...ws, instances: { p1: panel("p1"), p9: panel("p9") } } });
    r.sources.events.dispatchEvent(new Event("mor:context-dropped"));
    const drops = r.seen.filter((e) => e.kind === "context-dropped");
    expect(drops).toEqual([
      { kind: "context-dropped", id: "p1" },
      { kind: "context-dropped", id: "p9" },
    ]);
  });

  it("gives focus-moved for a mark that moved, with its panel", () => {
    const r = rig();
    r.sources.readingMarks.setState({ marks: { "p1|d": { id: "e1", cursor: null } } });
    r.sources.readingMarks.setState({ marks: { "p1|d": { id: "e1", cursor: "x" }, "p2|t": { id: "e5", cursor: null } } });
    r.sources.readingMarks.setState({ marks: { "p1|d": { id: "e2", cursor: null }, "p2|t": { id: "e5", cursor: null } } });
    expect(r.seen).toEqual([{ kind: "focus-moved", panel: "p1" }]);
  });

  it("gives filtered when a known session's filter changes", () => {
    const r = rig();
    const session = (id: string, filter: Record<string, unknown> | null) => ({ id, panel: "p1", filter }) as StreamSession;
    r.sources.mainStream.setState({ session: session("d", null) });
    r.sources.mainStream.setState({ session: session("d", { questions: "open" }) });
    r.sources.mainStream.setState({ session: session("t", { facts: true }) });
    r.sources.mainStream.setState({ session: session("t", { facts: true }) });
    r.sources.panelStreams.setState({ streams: { "p2|t": { filter: null } as never } });
    r.sources.panelStreams.setState({ streams: { "p2|t": { filter: { actions: "completed" } } as never } });
    r.sources.panelStreams.setState({ streams: { "p2|t": { filter: null } as never } });
    expect(r.seen).toEqual([
      { kind: "filtered", filter: { questions: "open" } },
      { kind: "filtered", filter: { actions: "completed" } },
      { kind: "filtered", filter: null },
    ]);
  });

  it("follows the prompt builder's selection and its new actions", () => {
    const r = rig();
    r.prompt.selected = 2;
    r.promptChanged();
    r.prompt.actions = ["a1", "a2"];
    r.promptChanged();
    r.prompt.actions = ["a2"];
    r.promptChanged();
    expect(r.seen).toEqual([expect.objectContaining({ kind: "now", selected: 2 }), { kind: "prompt-action-added" }]);
  });

  it("gives branch, searched, source-followed and proposal-changed", () => {
    const r = rig();
    r.sources.branches.setState({ version: 1 });
    for (const name of ["mor:knowledge-searched", "mor:knowledge-source", "mor:draft-edited"])
      r.sources.events.dispatchEvent(new Event(name));
    expect(r.kinds()).toEqual(["branch", "searched", "source-followed", "proposal-changed"]);
  });

  it("keeps its deleted thoughts across batches", () => {
    const r = rig();
    const entry = (op: ChangeEvent["op"]): ChangeEvent => ({ ...notebookChange, entity: "entry", id: "e1", op });
    r.changes([entry("deleted")]);
    r.changes([entry("updated")]);
    expect(r.kinds()).toEqual(["deleted", "restored"]);
  });

  it("gives knowledge-added only for a notebook new in Knowledge, one listing at a time", async () => {
    const replies = [
      [{ id: "n1", in_knowledge: true }, { id: "n3", in_knowledge: false }],
      [{ id: "n1", in_knowledge: true }],
      [{ id: "n1", in_knowledge: true }, { id: "n3", in_knowledge: true }],
    ];
    let release = () => {};
    const list = vi.fn(
      () =>
        new Promise((resolve) => {
          const reply = replies.shift();
          release = () => resolve(reply);
        }),
    );
    const r = rig(list);
    release();
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve));
    expect(r.kinds()).toEqual([]);
    r.changes([notebookChange]);
    // Two more batches while the listing runs ask for only one more.
    r.changes([notebookChange]);
    r.changes([notebookChange]);
    expect(list).toHaveBeenCalledTimes(2);
    release();
    await new Promise((resolve) => setTimeout(resolve));
    expect(list).toHaveBeenCalledTimes(3);
    expect(r.kinds()).toEqual([]);
    release();
    await new Promise((resolve) => setTimeout(resolve));
    expect(r.kinds()).toEqual(["knowledge-added"]);
  });

  it("lists again after a failed listing and gives nothing after stop", async () => {
    const list = vi
      .fn<() => Promise<unknown>>()
      .mockResolvedValueOnce([])
      .mockRejectedValueOnce(new Error("no"))
      .mockResolvedValueOnce([{ id: "n3", in_knowledge: true }]);
    const r = rig(list);
    await new Promise((resolve) => setTimeout(resolve));
    r.changes([notebookChange]);
    await new Promise((resolve) => setTimeout(resolve));
    r.changes([{ ...notebookChange, entity: "entry" }]);
    expect(list).toHaveBeenCalledTimes(2);
    r.changes([notebookChange]);
    await new Promise((resolve) => setTimeout(resolve));
    expect(r.kinds()).toEqual(["edited", "knowledge-added"]);
    r.stop();
    expect(r.listeners.length).toBe(0);
    r.sources.ui.setState({ contextId: "t" });
    r.sources.events.dispatchEvent(new Event("mor:knowledge-searched"));
    expect(r.kinds()).toEqual(["edited", "knowledge-added"]);
  });
});
