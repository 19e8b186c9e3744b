import { describe, expect, it } from "vitest";
import {
  ancestors,
  buildTaskTree,
  inboxRows,
  kNoSelection,
  nextStep,
  selectedWithSubtasks,
  subtaskProgress,
  taskSection,
  topSelected,
  walkTree,
  type InboxRow,
  taskLabel,
  taskWords,
  taskStep,
  updateSelection,
  type TaskView,
} from "./taskModel";

const task = (id: string, fields: Partial<TaskView["capture"]> = {}): TaskView => ({
  capture: { id, text: id, created_at: 1, position: 0, ...fields },
});

describe("buildTaskTree", () => {
  it("nests tasks beneath their parents in position order, and makes roots of orphans", () => {
    const tree = buildTaskTree([
      task("b", { parent_id: "a", position: 2 }),
      task("a", { position: 1 }),
      task("c", { parent_id: "a", position: 1 }),
      task("d", { parent_id: "gone" }),
    ]);
    expect(tree.roots.map((n) => n.id)).toEqual(["d", "a"]);
    expect(tree.byId.get("a")!.children.map((n) => n.id)).toEqual(["c", "b"]);
    expect(tree.byId.get("b")!.parent?.id).toBe("a");
  });

  it("keeps a stored loop from hiding its tasks", () => {
    const tree = buildTaskTree([task("x", { parent_id: "y" }), task("y", { parent_id: "x" })]);
    // The task that would close the loop stands at the top instead.
    expect(tree.roots.map((n) => n.id)).toEqual(["y"]);
    expect(selectedWithSubtasks(tree, ["y"]).map((n) => n.id)).toEqual(["y", "x"]);
  });
});

describe("steps and labels", () => {
  it.each([
    [{}, "not_started"],
    [{ in_progress: true }, "in_progress"],
    [{ in_progress: true, done_at: 5 }, "done"],
  ] as const)("%o is %s", (fields, step) => {
    expect(taskStep(task("t", fields))).toBe(step);
  });

  it("labels a task by its first line, cut to 100 characters, or as a voice note", () => {
    expect(taskLabel(task("t", { text: "  Buy twine \nand pegs" }))).toBe("Buy twine");
    expect(taskLabel(task("t", { text: "x".repeat(120) }))).toHaveLength(100);
    expect(taskLabel(task("t", { text: "" }))).toBe("Voice note");
    expect(taskLabel(task("t", { text: null }))).toBe("Voice note");
  });

  it.each([
    { stored: "[] Order cedar boards\nand hinges", words: "Order cedar boards\nand hinges", label: "Order cedar boards" },
    { stored: "[ ] Paint the door", words: "Paint the door", label: "Paint the door" },
    { stored: "? Which stain lasts", words: "Which stain lasts", label: "Which stain lasts" },
    { stored: "Buy [] hinges", words: "Buy [] hinges", label: "Buy [] hinges" },
    { stored: "[] ", words: "[] ", label: "[]" },
    { stored: null, words: "", label: "Voice note" },
  ])("shows '$stored' as its words '$words', labelled '$label'", ({ stored, words, label }) => {
    expect(taskWords(stored)).toBe(words);
    expect(taskLabel(task("t", { text: stored }))).toBe(label);
  });
});

describe("updateSelection", () => {
  const rows = ["a", "b", "c", "d"];
  const plain = { toggle: false, range: false };
  const toggle = { toggle: true, range: false };
  const range = { toggle: false, range: true };

  it("selects a clicked task alone", () => {
    expect(updateSelection({ ids: ["a", "b"], focus: "b", anchor: "a" }, rows, "c", plain)).toEqual({
      ids: ["c"],
      focus: "c",
      anchor: "c",
    });
  });

  it("selects the range from the anchor, keeping it", () => {
    const from = updateSelection(kNoSelection, rows, "b", plain);
    expect(updateSelection(from, rows, "d", range)).toEqual({ ids: ["b", "c", "d"], focus: "d", anchor: "b" });
    expect(updateSelection({ ids: ["x"], focus: "x", anchor: "x" }, rows, "c", range)).toEqual({
      ids: ["c"],
      focus: "c",
      anchor: "c",
    });
  });

  it("toggles: adds, keeps the only one, and removes another moving the focus", () => {
    const one = updateSelection(kNoSelection, rows, "a", toggle);
    expect(one).toEqual({ ids: ["a"], focus: "a", anchor: "a" });
    expect(updateSelection(one, rows, "a", toggle)).toBe(one);
    const two = updateSelection(one, rows, "c", toggle);
    expect(two).toEqual({ ids: ["a", "c"], focus: "c", anchor: "c" });
    expect(updateSelection(two, rows, "c", toggle)).toEqual({ ids: ["a"], focus: "a", anchor: "a" });
    expect(updateSelection(two, rows, "a", toggle)).toEqual({ ids: ["c"], focus: "c", anchor: "c" });
  });
});

describe("selectedWithSubtasks", () => {
  it("counts a task beneath a selected one once", () => {
    const tree = buildTaskTree([task("p"), task("k1", { parent_id: "p" }), task("k2", { parent_id: "p" }), task("q")]);
    expect(selectedWithSubtasks(tree, ["k1", "p"]).map((n) => n.id)).toEqual(["p", "k1", "k2"]);
    expect(selectedWithSubtasks(tree, ["q", "k2"]).map((n) => n.id)).toEqual(["k2", "q"]);
  });
});

describe("the Inbox rows and sections", () => {
  // A list as capture_list gives it: "Pack" has subtasks at two depths; "Invoice" is done with its
  // subtask; "Reply" sits beneath a parent that is in the Archive, so it stands at the top.
  const list: TaskView[] = [
    task("Reply", { parent_id: "archived", position: 1 }),
    task("Pack", { position: 2 }),
    task("Tent", { parent_id: "Pack", position: 3, done_at: 9 }),
    task("Pegs", { parent_id: "Tent", position: 4, in_progress: true }),
    task("Stove", { parent_id: "Pack", position: 5 }),
    task("Invoice", { position: 6, done_at: 7 }),
    task("Stamp", { parent_id: "Invoice", position: 7, done_at: 8 }),
  ];
  list[0].parent_text = "Plan the move\nwith boxes";
  const tree = buildTaskTree(list);
  const shape = (rows: InboxRow[]) => rows.map((r) => `${r.section}:${"  ".repeat(r.depth)}${r.id}`);

  it("lists the open tasks first, each followed by what lies beneath it", () => {
    expect(shape(inboxRows(tree, new Set()).rows)).toEqual([
      "tasks:Reply",
      "tasks:Pack",
      "tasks:  Tent",
      "tasks:    Pegs",
      "tasks:  Stove",
      "done:Invoice",
      "done:  Stamp",
    ]);
    expect(walkTree(tree).map((n) => n.id)).toEqual(["Reply", "Pack", "Tent", "Pegs", "Stove", "Invoice", "Stamp"]);
  });

  it("leaves out what lies beneath a collapsed task", () => {
    const { rows, roots } = inboxRows(tree, new Set(["Tent", "Invoice"]));
    expect(rows.map((r) => r.id)).toEqual(["Reply", "Pack", "Tent", "Stove", "Invoice"]);
    expect(roots.tasks.map((n) => n.id)).toEqual(["Reply", "Pack"]);
    expect(roots.done.map((n) => n.id)).toEqual(["Invoice"]);
  });

  it("counts subtask progress at every depth, and finds sections, ancestors and the top selected", () => {
    const pack = tree.byId.get("Pack")!;
    expect(subtaskProgress(pack)).toEqual({ done: 1, total: 3, inProgress: 1 });
    expect(taskSection(tree.byId.get("Tent")!)).toBe("tasks");
    expect(taskSection(tree.byId.get("Invoice")!)).toBe("done");
    expect(ancestors(tree.byId.get("Pegs")!).map((n) => n.id)).toEqual(["Tent", "Pack"]);
    expect(topSelected(tree, ["Stamp", "Pegs", "Pack", "Invoice"]).map((n) => n.id)).toEqual(["Pack", "Invoice"]);
  });

  it("steps not started → in progress → done → not started", () => {
    expect([nextStep("not_started"), nextStep("in_progress"), nextStep("done")]).toEqual(["in_progress", "done", "not_started"]);
  });
});
