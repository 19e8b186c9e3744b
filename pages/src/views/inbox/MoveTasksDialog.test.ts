import { describe, expect, it } from "vitest";
import { moveChoices } from "./MoveTasksDialog";
import { buildTaskTree, type TaskView } from "./taskModel";

const task = (id: string, fields: Partial<TaskView["capture"]> = {}): TaskView => ({
  capture: { id, text: id, created_at: 1, position: 0, ...fields },
});

// Fence (Posts (Post caps)), Gate (Hinge), Voice note without words
const tree = buildTaskTree([
  task("Fence"),
  task("Posts", { parent_id: "Fence" }),
  task("Post caps", { parent_id: "Posts" }),
  task("Gate"),
  task("Hinge", { parent_id: "Gate" }),
  task("v", { text: "" }),
]);
const shown = (ids: string[], search: string) => moveChoices(tree, ids, search).map((c) => `${c.depth}:${c.label}`);

describe("the places Move under… offers", () => {
  it("offers the top level and every other task in walk order, without the moving ones and what lies beneath them", () => {
    expect(shown(["Posts", "Post caps"], "")).toEqual(["0:Top level", "0:Fence", "0:Gate", "1:Hinge", "0:Voice note"]);
  });

  it("with a search, only the tasks whose wording holds it, side by side", () => {
    expect(shown(["Hinge"], "  POST ")).toEqual(["0:Posts", "0:Post caps"]);
    expect(shown(["Hinge"], "nothing like it")).toEqual([]);
  });
});
