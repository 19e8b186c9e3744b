import { describe, expect, it } from "vitest";
import { inboxListItems } from "./inboxListItems";
import { buildTaskTree, inboxRows, type TaskView } from "./taskModel";

const task = (id: string, fields: Partial<TaskView["capture"]> = {}): TaskView => ({
  capture: { id, text: id, created_at: 1, position: 0, ...fields },
});

// Paint (with Brush, and Roller under Brush), Sand; Swept is done.
const tasks = [
  task("Paint", { position: 1 }),
  task("Brush", { parent_id: "Paint", position: 1 }),
  task("Roller", { parent_id: "Brush", position: 1 }),
  task("Sand", { position: 2 }),
  task("Swept", { position: 3, done_at: 5 }),
];

const keys = (list: TaskView[], adding: string | null, collapsed: string[] = []) =>
  inboxListItems(inboxRows(buildTaskTree(list), new Set(collapsed)), adding).map((item) => item.key);

describe("inboxListItems", () => {
  it.each([
    {
      what: "both sections with their ends",
      adding: null,
      collapsed: [],
      list: tasks,
      keys: ["chips", "head:tasks", "task:Paint", "task:Brush", "task:Roller", "task:Sand", "end:tasks", "head:done", "task:Swept", "end:done"],
    },
    {
      what: "the add row beneath the last shown subtask of the task it adds to",
      adding: "Paint",
      collapsed: [],
      list: tasks,
      keys: ["chips", "head:tasks", "task:Paint", "task:Brush", "task:Roller", "add:Paint", "task:Sand", "end:tasks", "head:done", "task:Swept", "end:done"],
    },
    {
      what: "a collapsed task's add row right beneath it",
      adding: "Paint",
      collapsed: ["Paint"],
      list: tasks,
      keys: ["chips", "head:tasks", "task:Paint", "add:Paint", "task:Sand", "end:tasks", "head:done", "task:Swept", "end:done"],
    },
    {
      what: "no Done section without done tasks; an add row for a task not shown is left out",
      adding: "Gone",
      collapsed: [],
      list: tasks.slice(0, 4),
      keys: ["chips", "head:tasks", "task:Paint", "task:Brush", "task:Roller", "task:Sand", "end:tasks"],
    },
  ])("$what", ({ adding, collapsed, list, keys: expected }) => {
    expect(keys(list, adding, collapsed)).toEqual(expected);
  });
});
