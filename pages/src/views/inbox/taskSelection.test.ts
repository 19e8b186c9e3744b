import { describe, expect, it } from "vitest";
import { buildTaskTree, inboxRows, kNoSelection, updateSelection, type TaskSelection, type TaskView } from "./taskModel";
import { keepFocus, moveSelectionAway, reconcileSelection, selectAll, stepSelection } from "./taskSelection";

const task = (id: string, fields: Partial<TaskView["capture"]> = {}): TaskView => ({
  capture: { id, text: id, created_at: 1, position: 0, ...fields },
});
const sel = (ids: string[], focus: string | null, anchor: string | null = focus): TaskSelection => ({ ids, focus, anchor });

// a, b (with b1, b2), c, d
const list = [task("a"), task("b"), task("b1", { parent_id: "b" }), task("b2", { parent_id: "b" }), task("c"), task("d")];
const tree = buildTaskTree(list);
const rows = inboxRows(tree, new Set()).rows.map((r) => r.id);

describe("selecting with the pointer", () => {
  it("selects a range with Shift from the anchor and toggles with Ctrl", () => {
    const start = updateSelection(kNoSelection, rows, "b1", { toggle: false, range: false });
    const ranged = updateSelection(start, rows, "d", { toggle: false, range: true });
    expect(ranged).toEqual(sel(["b1", "b2", "c", "d"], "d", "b1"));
    const back = updateSelection(ranged, rows, "a", { toggle: false, range: true });
    expect(back).toEqual(sel(["a", "b", "b1"], "a", "b1"));
    const toggled = updateSelection(back, rows, "d", { toggle: true, range: false });
    expect(toggled).toEqual(sel(["a", "b", "b1", "d"], "d", "d"));
    expect(updateSelection(toggled, rows, "d", { toggle: true, range: false })).toEqual(sel(["a", "b", "b1"], "b1", "b1"));
    expect(updateSelection(toggled, rows, "b", { toggle: true, range: false })).toEqual(sel(["a", "b1", "d"], "d", "d"));
  });
});

describe("selecting with the keyboard", () => {
  it.each([
    ["down from nothing goes to the first row", kNoSelection, 1, false, sel(["a"], "a")],
    ["down", sel(["b"], "b"), 1, false, sel(["b1"], "b1")],
    ["up stays on the first row", sel(["a"], "a"), -1, false, sel(["a"], "a")],
    ["down stays on the last row", sel(["d"], "d"), 1, false, sel(["d"], "d")],
    ["extending keeps the anchor", sel(["b", "b1"], "b1", "b"), 1, true, sel(["b", "b1", "b2"], "b2", "b")],
    ["extending back over the anchor", sel(["b"], "b"), -1, true, sel(["a", "b"], "a", "b")],
  ] as const)("%s", (_, from, delta, extend, to) => {
    expect(stepSelection(from, rows, delta, extend)).toEqual(to);
  });

  it("selects all with the focus kept, and keeps only the focus on Escape", () => {
    expect(selectAll(sel(["c"], "c"), rows)).toEqual(sel(rows, "c", "a"));
    expect(selectAll(kNoSelection, rows)).toEqual(sel(rows, "a", "a"));
    expect(keepFocus(sel(["a", "c"], "c", "a"))).toEqual(sel(["c"], "c"));
    const one = sel(["c"], "c");
    expect(keepFocus(one)).toBe(one);
  });
});

describe("reconciling after a reload", () => {
  it("changes nothing while everything is still shown", () => {
    const s = sel(["a", "c"], "c", "a");
    expect(reconcileSelection(s, rows, tree)).toBe(s);
  });

  it("moves the focus to the first remaining selected task, else the first row, when the focus went", () => {
    const without = buildTaskTree(list.filter((t) => t.capture.id !== "c"));
    const shown = inboxRows(without, new Set()).rows.map((r) => r.id);
    expect(reconcileSelection(sel(["b2", "c"], "c", "c"), shown, without)).toEqual(sel(["b2"], "b2"));
    expect(reconcileSelection(sel(["c"], "c"), shown, without)).toEqual(sel(["a"], "a"));
  });

  it("passes the focus to the parent that was collapsed over it", () => {
    const shown = inboxRows(tree, new Set(["b"])).rows.map((r) => r.id);
    expect(reconcileSelection(sel(["b2"], "b2"), shown, tree)).toEqual(sel(["b"], "b"));
    // The anchor that is gone becomes the focus; the rest stays.
    expect(reconcileSelection(sel(["a", "b1"], "a", "b1"), shown, tree)).toEqual(sel(["a"], "a", "a"));
  });
});

describe("moving the selection away from what leaves", () => {
  it.each([
    ["the focus stays, the going ids leave", sel(["a", "c"], "a"), ["c"], sel(["a"], "a")],
    ["the focus goes: the next row that stays", sel(["b"], "b"), ["b", "b1", "b2"], sel(["c"], "c")],
    ["the last row goes: the row before it", sel(["d"], "d"), ["d"], sel(["c"], "c")],
    ["everything goes", sel(["a"], "a"), rows, kNoSelection],
  ] as const)("%s", (_, from, going, to) => {
    expect(moveSelectionAway(from, rows, new Set(going))).toEqual(to);
  });
});
