import { describe, expect, it } from "vitest";
import { buildTaskTree, inboxRows, topSelected, type TaskView } from "./taskModel";
import { dropAtEnd, dropOnRow, keyboardMove, placeInRow, type KeyboardMove, type MovePlace } from "./taskMoves";

const task = (id: string, fields: Partial<TaskView["capture"]> = {}): TaskView => ({
  capture: { id, text: id, created_at: 1, position: 0, ...fields },
});

// Open: a, p (p1, p2), q (collapsed; q1), b. Done: z, y (y1).
const list = [
  task("a"),
  task("p"),
  task("p1", { parent_id: "p" }),
  task("p2", { parent_id: "p" }),
  task("q"),
  task("q1", { parent_id: "q" }),
  task("b"),
  task("z", { done_at: 1 }),
  task("y", { done_at: 1 }),
  task("y1", { parent_id: "y", done_at: 1 }),
];
const tree = buildTaskTree(list);
const collapsed = new Set(["q"]);
const { roots } = inboxRows(tree, collapsed);
const expanded = (id: string) => !collapsed.has(id);
const dragged = (...ids: string[]) => topSelected(tree, ids);

describe("where in a row the pointer is", () => {
  it.each([
    [0, "before"],
    [29, "before"],
    [30, "inside"],
    [70, "inside"],
    [71, "after"],
    [100, "after"],
  ] as const)("%s px into a 100 px row is %s", (y, place) => expect(placeInRow(y, 0, 100)).toBe(place));
});

describe("dropping on a row", () => {
  it.each<[string, string[], string, MovePlace, object | null]>([
    ["top 30 % goes before", ["b"], "a", "before", { ids: ["b"], place: "before", target_id: "a" }],
    ["the middle nests as the last subtask", ["b"], "a", "inside", { ids: ["b"], place: "inside", target_id: "a" }],
    ["bottom 30 % goes after", ["b"], "a", "after", { ids: ["b"], place: "after", target_id: "a" }],
    ["after an expanded parent: before its first subtask", ["b"], "p", "after", { ids: ["b"], place: "before", target_id: "p1" }],
    ["after an expanded parent whose first subtask is dragged: the next one", ["p1"], "p", "after", { ids: ["p1"], place: "before", target_id: "p2" }],
    ["after an expanded parent whose subtasks are all dragged: inside it", ["p1", "p2"], "p", "after", { ids: ["p1", "p2"], place: "inside", target_id: "p" }],
    ["after a collapsed parent: after it", ["b"], "q", "after", { ids: ["b"], place: "after", target_id: "q" }],
    ["beside a subtask of another section is allowed", ["z"], "p1", "before", { ids: ["z"], place: "before", target_id: "p1" }],
    ["inside a task of another section is allowed", ["a"], "z", "inside", { ids: ["a"], place: "inside", target_id: "z" }],
    ["an open task beside a done top-level task: none", ["a"], "z", "before", null],
    ["a done task beside an open top-level task: none", ["z"], "b", "after", null],
    ["on a dragged task: none", ["p"], "p", "inside", null],
    ["beneath a dragged task: none", ["p"], "p2", "before", null],
    ["a task that is not in the tree: none", ["a"], "gone", "inside", null],
    ["nothing dragged: none", [], "a", "inside", null],
  ])("%s", (_, ids, target, place, move) => {
    const drop = dropOnRow(tree, dragged(...ids), target, place, expanded);
    expect(drop?.move ?? null).toEqual(move);
    if (drop) expect(drop.mark).toEqual({ id: target, place });
  });
});

describe("dropping on a section's end", () => {
  it.each<[string, string[], "tasks" | "done", object | null]>([
    ["after the last top-level task of the section", ["a"], "tasks", { ids: ["a"], place: "after", target_id: "b" }],
    ["after the last one that is not dragged", ["b"], "tasks", { ids: ["b"], place: "after", target_id: "q" }],
    ["a subtask of its section", ["y1"], "done", { ids: ["y1"], place: "after", target_id: "y" }],
    ["a section mismatch: none", ["a"], "done", null],
    ["everything of the section dragged: the end of the top level", ["z", "y"], "done", { ids: ["z", "y"], place: "inside" }],
  ])("%s", (_, ids, section, move) => {
    const drop = dropAtEnd(dragged(...ids), section, roots);
    expect(drop?.move ?? null).toEqual(move);
    if (drop) expect(drop.mark).toEqual({ id: `end:${section}`, place: "after" });
  });
});

describe("moving by keyboard", () => {
  it.each<[string, string[], KeyboardMove, object | null]>([
    ["up: before the one above", ["p"], "move-up", { ids: ["p"], place: "before", target_id: "a" }],
    ["up at the top: none", ["a"], "move-up", null],
    ["down: after the one below", ["p1"], "move-down", { ids: ["p1"], place: "after", target_id: "p2" }],
    ["down at the end of the section: none", ["b"], "move-down", null],
    ["down stays in its section", ["z"], "move-down", { ids: ["z"], place: "after", target_id: "y" }],
    ["in: two siblings become the last subtasks of the one before", ["q", "b"], "move-in", { ids: ["q", "b"], place: "inside", target_id: "p" }],
    ["in with nothing before: none", ["p1"], "move-in", null],
    ["out: right after the parent", ["p2"], "move-out", { ids: ["p2"], place: "after", target_id: "p" }],
    ["out at the top: none", ["a"], "move-out", null],
    ["different parents: none", ["p1", "b"], "move-up", null],
    ["different sections: none", ["b", "z"], "move-up", null],
    ["a subtask comes along with its parent", ["p", "p1"], "move-up", { ids: ["p"], place: "before", target_id: "a" }],
    ["nothing selected: none", [], "move-down", null],
  ])("%s", (_, ids, kind, move) => {
    expect(keyboardMove(tree, ids, kind, roots)).toEqual(move);
  });
});
