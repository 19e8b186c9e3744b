import { describe, expect, it } from "vitest";
import {
  childNotes,
  firstLine,
  moveAmongSiblings,
  moveIntoNoteAbove,
  moveOutALevel,
  moveTargets,
  noteAncestors,
  notebookCountLabel,
  notebookRefsKey,
  noteCountLabel,
  notePlace,
  noteRows,
  noteTitleOf,
  type ListedNote,
} from "./noteList";

const note = (id: string, parent_id: string | null, position: number, title = id, body = ""): ListedNote => ({
  id,
  parent_id,
  position,
  title,
  body,
});

// a
//   a1
//     a1x
//   a2
// b
// c (its parent is not in the list: top level)
const tree = [
  note("b", null, 1),
  note("a2", "a", 1),
  note("a", null, 0),
  note("a1x", "a1", 0),
  note("a1", "a", 0),
  note("c", "gone", 2),
];

const ids = (list: { id: string }[]) => list.map((n) => n.id);
const rowIds = (rows: { note: ListedNote }[]) => rows.map((r) => r.note.id);

describe("reading the flat list as a tree", () => {
  it("lists a level by position, keeping list order for ties, with orphans at the top", () => {
    expect(ids(childNotes(tree, null))).toEqual(["a", "b", "c"]);
    expect(ids(childNotes(tree, "a"))).toEqual(["a1", "a2"]);
    expect(ids(childNotes([note("y", null, 3), note("x", null, 3), note("w", null, 1)], null))).toEqual(["w", "y", "x"]);
  });

  it("gives the rows depth first with depth, children and whether they are open", () => {
    expect(noteRows(tree).map((r) => [r.note.id, r.depth, r.children, r.open])).toEqual([
      ["a", 0, 2, true],
      ["a1", 1, 1, true],
      ["a1x", 2, 0, false],
      ["a2", 1, 0, false],
      ["b", 0, 0, false],
      ["c", 0, 0, false],
    ]);
  });

  it("leaves out the notes of a folded row", () => {
    expect(rowIds(noteRows(tree, new Set(["a1"])))).toEqual(["a", "a1", "a2", "b", "c"]);
    expect(rowIds(noteRows(tree, new Set(["a"])))).toEqual(["a", "b", "c"]);
  });

  it("lists each note at most once when the parents run in a loop", () => {
    const loop = [note("r", null, 0), note("p", "q", 0), note("q", "p", 0), note("s", "r", 0)];
    const rows = noteRows(loop);
    expect(new Set(rowIds(rows)).size).toBe(rows.length);
    expect(noteAncestors(loop, "p")).toEqual(["q"]);
  });

  it.each([
    ["a1x", ["a1", "a"]],
    ["a", []],
    ["c", []],
    ["missing", []],
  ])("gives the ancestors of %s nearest first", (id, above) => {
    expect(noteAncestors(tree, id)).toEqual(above);
  });

  it("places a note in its level", () => {
    const place = notePlace(tree, "a2")!;
    expect([place.note.id, place.parent, ids(place.level), place.at]).toEqual(["a2", "a", ["a1", "a2"], 1]);
    expect(notePlace(tree, "c")!.parent).toBeNull();
    expect(notePlace(tree, "nope")).toBeNull();
  });
});

describe("where a note may move", () => {
  it.each([
    ["a1", -1, null],
    ["a1", 1, { parent: "a", index: 1 }],
    ["a2", 1, null],
    ["b", -1, { parent: null, index: 0 }],
    ["c", 1, null],
  ])("%s moved by %d among its siblings", (id, step, target) => {
    expect(moveAmongSiblings(tree, id, step)).toEqual(target);
  });

  it.each([
    ["a", null],
    ["a1", null],
    ["a2", { parent: "a1", index: 1 }],
    ["b", { parent: "a", index: 2 }],
    ["c", { parent: "b", index: 0 }],
  ])("%s moved inside the note above", (id, target) => {
    expect(moveIntoNoteAbove(tree, id)).toEqual(target);
  });

  it.each([
    ["a", null],
    ["c", null],
    ["a1", { parent: null, index: 1 }],
    ["a1x", { parent: "a", index: 1 }],
  ])("%s moved out a level", (id, target) => {
    expect(moveOutALevel(tree, id)).toEqual(target);
  });

  it.each([
    ["a", ["b", "c"]],
    ["a1", ["a2", "b", "c"]],
    ["a1x", ["a", "a2", "b", "c"]],
    ["b", ["a", "a1", "a1x", "a2", "c"]],
  ])("offers %s every other row but itself, its parent and its inner notes", (id, rows) => {
    expect(rowIds(moveTargets(tree, id))).toEqual(rows);
  });
});

describe("labels", () => {
  it.each([
    [{ title: "  Plan  ", body: "x" }, "Plan"],
    [{ title: "", body: "## **Plan** for May" }, "Plan for May"],
    [{ title: " ", body: "\n\n- [x] `done` item" }, "done item"],
    [{ title: "", body: "> quoted\nsecond" }, "quoted"],
    [{ title: "", body: "12) twelfth" }, "twelfth"],
    [{ title: "", body: "-5 degrees" }, "-5 degrees"],
    [{ title: "", body: "" }, "Untitled"],
    [{ title: "", body: "#\n***" }, "Untitled"],
    [{ title: "x".repeat(49), body: "" }, "x".repeat(48) + "…"],
    [{ title: "x".repeat(48), body: "" }, "x".repeat(48)],
  ])("noteTitleOf %j is %j", (n, title) => {
    expect(noteTitleOf(n)).toBe(title);
  });

  it.each([
    ["\n  \n", 80, ""],
    ["\n  first  \nsecond", 80, "first"],
    ["y".repeat(81), 80, "y".repeat(80) + "…"],
    ["y".repeat(80), 80, "y".repeat(80)],
    ["abcdef", 3, "abc…"],
  ])("firstLine of %j cut at %d", (text, limit, line) => {
    expect(firstLine(text, limit)).toBe(line);
  });

  it("counts notes and notebooks", () => {
    expect([noteCountLabel(0), noteCountLabel(1), noteCountLabel(2)]).toEqual(["0 notes", "1 note", "2 notes"]);
    expect(notebookCountLabel([{ id: "n", notes: 1, title: "T" }])).toBe("1 note");
    expect(notebookCountLabel([{ id: "n", notes: 1, title: "T" }, { id: "m", notes: 4, title: "U" }])).toBe("2 notebooks");
  });

  it("keys a thought's notebooks by id, count and title", () => {
    expect(notebookRefsKey(undefined)).toBe("[]");
    expect(notebookRefsKey([{ id: "n", notes: 2, title: "T" }])).toBe('[["n",2,"T"]]');
    expect(notebookRefsKey([{ id: "n", notes: 2, title: "T" }])).not.toBe(notebookRefsKey([{ id: "n", notes: 3, title: "T" }]));
  });
});
