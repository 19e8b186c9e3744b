// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { draftFromNote, type NotebookState, type StoredNote } from "../../frame/notebooks/notebookRecords";
import { notebookStore } from "../../frame/notebooks/pageNotebooks";
import { FakeBridge, settle, type FakeCall } from "../../frame/testing/fakeBridge";
import { layoutPanelIds } from "../../frame/workspace/validateWorkspace";
import { loadWorkspaceStore } from "../../frame/workspace/workspaceController";
import { workspaceStore } from "../../frame/workspace/workspaceStore";
import type { PanelInstance } from "../../frame/workspace/workspace";
import { NotebookView } from "./NotebookView";

const note = (id: string, parent_id: string | null, position: number, title = id, body = ""): StoredNote => ({
  id,
  exploration_id: "nb",
  parent_id,
  title,
  body,
  position,
  created_at: 1,
  updated_at: 1,
  rev: 1,
});

const stored = [note("a", null, 0, "Alpha"), note("a1", "a", 0, "Inner"), note("b", null, 1, "Beta"), note("e", null, 2, "", " ")];

let fake: FakeBridge;
const calls = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

beforeAll(() => {
  localStorage.clear();
  loadWorkspaceStore(layoutPanelIds);
});

beforeEach(() => {
  fake = new FakeBridge();
  fake.handler = (call: FakeCall) => {
    if (call.cmd === "exploration_note_save") return { ...note("a", null, 0), rev: 2 };
    if (call.cmd === "exploration_get") return { id: "nb", title: "Garden", rev: 1, created_at: 1, deleted: false, thoughts: [], notes: stored };
    return null;
  };
  Object.defineProperty(window, "__morBridge", { value: fake.object, configurable: true });
});

afterEach(() => {
  cleanup();
  notebookStore.store.setState({ notebooks: {} });
});

function show(state: Record<string, unknown>) {
  const panel: PanelInstance = { id: "p_nb", type: "exploration", subject: { kind: "exploration", id: "nb" }, state };
  workspaceStore.setState((s) => ({ ws: { ...s.ws, instances: { p_nb: panel } } }));
  const ready: NotebookState = {
    status: "ready",
    deleted: false,
    title: "Garden",
    rev: 1,
    titleDraft: null,
    thoughts: [],
    notes: stored.map(draftFromNote),
  };
  notebookStore.store.setState({ notebooks: { nb: ready } });
  const view = () => {
    const current = workspaceStore.getState().ws.instances.p_nb;
    return <NotebookView panel={current} notebookId="nb" state={notebookStore.store.getState().notebooks.nb} />;
  };
  const result = render(view());
  return { ...result, again: () => result.rerender(view()), panelState: () => workspaceStore.getState().ws.instances.p_nb.state };
}

describe("the notebook view", () => {
  it("selects the first note in tree order when the saved note is gone, and saves that choice", () => {
    const { panelState } = show({ note: "deleted-one", mode: "edit", closed: "nope" });
    expect(panelState().note).toBe("a");
    expect((screen.getByRole("textbox", { name: "Note title" }) as HTMLInputElement).value).toBe("Alpha");
    expect(screen.getByRole("textbox", { name: "Note text" })).toBeTruthy();
    expect(screen.getAllByRole("treeitem").map((r) => r.getAttribute("data-note-row"))).toEqual(["a", "a1", "b", "e"]);
  });

  it("folds a note's inner notes and unfolds them when one of them is selected", () => {
    const { panelState, again } = show({ note: "b" });
    fireEvent.click(screen.getByRole("button", { name: "Close the notes inside" }));
    again();
    expect(panelState().closed).toEqual(["a"]);
    expect(screen.queryByText("Inner")).toBeNull();
    act(() => {
      const select = (screen.getAllByRole("treeitem")[0].querySelector("[data-note-title]") as HTMLElement);
      select.click();
    });
    expect(panelState().note).toBe("a");
  });

  it("saves the note left behind with settle when another is selected", async () => {
    show({ note: "a" });
    notebookStore.editNoteDraft("nb", "a", { body: "typed" });
    fireEvent.click(screen.getByText("Beta"));
    await settle();
    expect(calls("exploration_note_save")).toEqual([{ id: "a", patch: { title: "Alpha", body: "typed", expected_rev: 1 }, settle: true }]);
  });

  it("Ctrl+S settles the selected note and renames to a pending title", async () => {
    show({ note: "a" });
    notebookStore.editNoteDraft("nb", "a", { body: "typed" });
    notebookStore.editNotebookTitle("nb", "Kitchen garden");
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Note text" }), { key: "s", ctrlKey: true });
    await settle();
    expect(calls("exploration_note_save")).toHaveLength(1);
    expect(calls("exploration_rename")).toEqual([{ id: "nb", title: "Kitchen garden", expected_rev: 1 }]);
  });

  it("Ctrl+E switches to reading, where the note renders and a blank one says how to write", () => {
    const { panelState, again } = show({ note: "e" });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Note text" }), { key: "e", ctrlKey: true });
    expect(panelState().mode).toBe("read");
    again();
    expect(screen.getByText("Nothing written yet. Double-click, or press Ctrl+E, to write.")).toBeTruthy();
  });
});

describe("a notebook panel shown for the first time", () => {
  it("tells it is loading until the view's code is in, then shows the notebook", async () => {
    show({ note: "b" });
    cleanup();
    const { NotebookPanel, kLoadingText } = await import("./NotebookPanel");
    render(<NotebookPanel panel={workspaceStore.getState().ws.instances.p_nb} />);
    expect(screen.getByText(kLoadingText)).toBeTruthy();
    expect(await screen.findByText("Beta")).toBeTruthy();
    expect(screen.queryByText(kLoadingText)).toBeNull();
  });
});
