// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { StreamData } from "../../frame/sessions/streamSessions";
import { shortcutHandlerOf } from "../settings";
import { entry, link } from "../../frame/stream/fixtures";
import { openBranches } from "../../frame/stream/openBranches";
import { editDrafts } from "../../frame/stream/editDrafts";
import { StreamList } from "../streamView";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { streamActionsOf } from "../../frame/testing/streamActions";
import { uiStore } from "../../frame/ui/uiStore";
import { emptyWorkspace, workspaceStore } from "../../frame/workspace/workspaceStore";
import { readingMark, readingMarks, setReadingMark } from "../../frame/workspace/readingMarks";
import { kClearFilterToAdd, kFocusClass } from "./useReaderController";

const now = new Date().setHours(12, 0, 0, 0);
const thought = (id: string, at: number, over = {}) => ({ ...entry(id, now + at, { kind: "thought", ...over }), body: `${id} text` });

// p with children c1 and c2; a question q with its answer a; a last note n.
const entries = [
  thought("p", 1),
  thought("c1", 2, { parent_id: "p" }),
  thought("c2", 3, { parent_id: "p" }),
  thought("q", 4, { kind: "question" }),
  thought("a", 5),
  thought("n", 6),
];

function streamData(flat = false): StreamData {
  return {
    head: { references: [], checkpoints: [] },
    win: { entries, links: [link("la", "a", "q")], older: false, newer: false, flat },
    filter: null,
    status: "ready",
    loadingOlder: false,
    loadingNewer: false,
  };
}

const actions = streamActionsOf(() => vi.fn());

beforeEach(() => {
  Object.defineProperty(window, "__morBridge", { value: new FakeBridge().object, configurable: true });
  readingMarks.setState({ marks: {} });
  uiStore.setState({ dialog: null, toasts: [] });
  workspaceStore.setState({ ws: { ...emptyWorkspace(), instances: { p1: { id: "p1", type: "context", state: { reader: true } } } as never } });
  openBranches.setFromOutside("p", true);
});

afterEach(() => {
  cleanup();
  for (const id of Object.keys(editDrafts.store.getState())) editDrafts.end(id);
});

function mount(flat = false) {
  const view = render(<StreamList contextId="c" panelId="p1" data={streamData(flat)} actions={actions} />);
  const press = (id: Parameters<NonNullable<ReturnType<typeof shortcutHandlerOf>>>[0]) =>
    act(() => void shortcutHandlerOf("p1")!(id));
  const focused = () => view.container.querySelector(`.${kFocusClass}`)?.getAttribute("data-entry") ?? null;
  return { ...view, press, focused };
}

describe("Reader mode in a stream", () => {
  it("walks thoughts, the open branch and answers, and draws the focus on one row", () => {
    const { press, focused, container } = mount();
    act(() => setReadingMark("p1", "c", { id: "p", cursor: null }));
    const walked = [focused()];
    for (let i = 0; i < 5; i++) {
      press("nextThought");
      walked.push(focused());
    }
    expect(walked).toEqual(["p", "c1", "c2", "q", "a", "n"]);
    expect(container.querySelectorAll(`.${kFocusClass}`)).toHaveLength(1);
    expect(readingMark("p1", "c")).toEqual({ id: "n", cursor: `${now + 6}:n` });
  });

  it("closes the branch a focused child sits in and moves the focus to its thought", () => {
    const { press, focused } = mount();
    act(() => setReadingMark("p1", "c", { id: "c2", cursor: null }));
    press("toggleBranch");
    expect(openBranches.isOpen("p")).toBe(false);
    expect(focused()).toBe("p");
    press("nextThought");
    expect(focused()).toBe("q");
    press("prevThought");
    press("toggleBranch");
    expect(openBranches.isOpen("p")).toBe(true);
  });

  it("opens the editor on Enter, and asks before deleting a thought with a branch", () => {
    const { press } = mount();
    act(() => setReadingMark("p1", "c", { id: "n", cursor: null }));
    press("editThought");
    expect(editDrafts.store.getState().n?.text).toBe("n text");
    act(() => setReadingMark("p1", "c", { id: "p", cursor: null }));
    press("deleteThought");
    expect(uiStore.getState().dialog).toMatchObject({ type: "delete-thought", entryId: "p", below: 2, answersKept: 0, next: "q" });
  });

  it("refuses to add below in a flat window and to retype an answer", () => {
    const { press } = mount(true);
    act(() => setReadingMark("p1", "c", { id: "n", cursor: null }));
    press("addBelow");
    expect(uiStore.getState().toasts.map((t) => t.text)).toContain(kClearFilterToAdd);
    act(() => setReadingMark("p1", "c", { id: "a", cursor: null }));
    press("nextType");
    expect(uiStore.getState().toasts.map((t) => t.text)).toContain("An answer has no type to change.");
  });

  it("takes no keys and draws no focus with Reader mode off", () => {
    workspaceStore.setState({ ws: { ...emptyWorkspace(), instances: { p1: { id: "p1", type: "context", state: {} } } as never } });
    const { focused } = mount();
    act(() => setReadingMark("p1", "c", { id: "p", cursor: null }));
    expect(shortcutHandlerOf("p1")).toBeUndefined();
    expect(focused()).toBeNull();
  });
});
