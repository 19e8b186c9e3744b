// The Inbox's scroll box as one flat list, so it can be windowed: the "In progress" chips, then
// each section's heading, its task rows with the add row beneath the task it adds to, and the
// zone below them that takes a drop at the section's end.
import type { InboxRow, InboxRows, TaskSection } from "./taskModel";

export type InboxListItem =
  | { kind: "empty"; key: string }
  | { kind: "chips"; key: string }
  | { kind: "head"; key: string; section: TaskSection }
  | { kind: "task"; key: string; section: TaskSection; row: InboxRow }
  | { kind: "add"; key: string; section: TaskSection; parentId: string; depth: number }
  | { kind: "end"; key: string; section: TaskSection };

/** Where the add row for `adding` stands among `rows`: after its last shown descendant. */
function addRowPlace(rows: readonly InboxRow[], adding: string | null): { after: number; depth: number } | null {
  const at = adding ? rows.findIndex((r) => r.id === adding) : -1;
  if (at < 0) return null;
  let last = at;
  while (last + 1 < rows.length && rows[last + 1].depth > rows[at].depth) last++;
  return { after: last, depth: rows[at].depth };
}

export function inboxListItems(layout: InboxRows, adding: string | null): InboxListItem[] {
  const items: InboxListItem[] = [{ kind: "chips", key: "chips" }];
  const section = (name: TaskSection, rows: readonly InboxRow[]) => {
    items.push({ kind: "head", key: `head:${name}`, section: name });
    const add = addRowPlace(rows, adding);
    rows.forEach((row, i) => {
      items.push({ kind: "task", key: `task:${row.id}`, section: name, row });
      if (add && add.after === i) items.push({ kind: "add", key: `add:${adding}`, section: name, parentId: adding!, depth: add.depth });
    });
    items.push({ kind: "end", key: `end:${name}`, section: name });
  };
  section("tasks", layout.tasks);
  if (layout.roots.done.length > 0) section("done", layout.done);
  return items;
}

/** The index of a task's row in the list, or -1. */
export function taskItemIndex(items: readonly InboxListItem[], id: string): number {
  return items.findIndex((item) => item.kind === "task" && item.row.id === id);
}
