// The moves the Inbox sends: from the keyboard, and from where a drag would land.
import { ancestors, taskSection, topSelected, type TaskNode, type TaskSection, type TaskTree } from "./taskModel";

export type MovePlace = "before" | "after" | "inside";

/** What `capture_move` takes; no `target_id` with "inside" means the end of the top level. */
export interface CaptureMove {
  ids: string[];
  place: MovePlace;
  target_id?: string;
}

export type KeyboardMove = "move-up" | "move-down" | "move-in" | "move-out";

/** The mark a drop draws: on a row, or "end:tasks" / "end:done" for the end of a section. */
export interface DropMark {
  id: string;
  place: MovePlace;
}

export interface Drop {
  move: CaptureMove;
  mark: DropMark;
}

export const kEndMark = "end:";

const moveOf = (nodes: readonly TaskNode[], place: MovePlace, target?: TaskNode): CaptureMove =>
  target ? { ids: nodes.map((n) => n.id), place, target_id: target.id } : { ids: nodes.map((n) => n.id), place };

/** The top-level tasks of a section, in order. */
export type SectionRoots = Record<TaskSection, readonly TaskNode[]>;

export function keyboardMove(tree: TaskTree, ids: readonly string[], kind: KeyboardMove, roots: SectionRoots): CaptureMove | null {
  const moved = topSelected(tree, ids);
  if (moved.length === 0) return null;
  const parent = moved[0].parent;
  if (moved.some((n) => n.parent !== parent)) return null;
  if (kind === "move-out") return parent ? moveOf(moved, "after", parent) : null;
  let beside: readonly TaskNode[];
  if (parent) beside = parent.children;
  else {
    const section = taskSection(moved[0]);
    if (moved.some((n) => taskSection(n) !== section)) return null;
    beside = roots[section];
  }
  const movedSet = new Set(moved);
  const first = beside.indexOf(moved[0]);
  const last = beside.indexOf(moved[moved.length - 1]);
  if (first < 0 || last < 0) return null;
  let prev: TaskNode | undefined;
  for (let i = first - 1; i >= 0 && !prev; i--) if (!movedSet.has(beside[i])) prev = beside[i];
  let next: TaskNode | undefined;
  for (let i = last + 1; i < beside.length && !next; i++) if (!movedSet.has(beside[i])) next = beside[i];
  if (kind === "move-up") return prev ? moveOf(moved, "before", prev) : null;
  if (kind === "move-down") return next ? moveOf(moved, "after", next) : null;
  return prev ? moveOf(moved, "inside", prev) : null;
}

/** Where in a row the pointer is: its top 30 % before, its bottom 30 % after, else inside. */
export function placeInRow(y: number, top: number, height: number): MovePlace {
  const at = height > 0 ? (y - top) / height : 0.5;
  if (at < 0.3) return "before";
  if (at > 0.7) return "after";
  return "inside";
}

function isDraggedOrBeneath(node: TaskNode, dragged: ReadonlySet<TaskNode>): boolean {
  return dragged.has(node) || ancestors(node).some((a) => dragged.has(a));
}

/** A drop on a task's row; `dragged` are the dragged tasks' top-selected nodes. */
export function dropOnRow(
  tree: TaskTree,
  dragged: readonly TaskNode[],
  targetId: string,
  place: MovePlace,
  isExpanded: (id: string) => boolean,
): Drop | null {
  const target = tree.byId.get(targetId);
  if (dragged.length === 0 || !target) return null;
  const draggedSet = new Set(dragged);
  if (isDraggedOrBeneath(target, draggedSet)) return null;
  const mark = { id: targetId, place };
  if (place === "inside") return { move: moveOf(dragged, "inside", target), mark };
  if (place === "after" && target.children.length > 0 && isExpanded(target.id)) {
    const first = target.children.find((c) => !draggedSet.has(c));
    return { move: first ? moveOf(dragged, "before", first) : moveOf(dragged, "inside", target), mark };
  }
  if (target.parent === null) {
    const section = taskSection(target);
    if (dragged.some((n) => taskSection(n) !== section)) return null;
  }
  return { move: moveOf(dragged, place, target), mark };
}

/** A drop on a section's end zone: after its last top-level task that is not dragged. */
export function dropAtEnd(dragged: readonly TaskNode[], section: TaskSection, roots: SectionRoots): Drop | null {
  if (dragged.length === 0 || dragged.some((n) => taskSection(n) !== section)) return null;
  const draggedSet = new Set(dragged);
  const top = roots[section];
  let last: TaskNode | undefined;
  for (let i = top.length - 1; i >= 0 && !last; i--) if (!draggedSet.has(top[i])) last = top[i];
  const mark = { id: kEndMark + section, place: "after" as const };
  return { move: last ? moveOf(dragged, "after", last) : moveOf(dragged, "inside"), mark };
}

export function sameDrop(a: Drop | null, b: Drop | null): boolean {
  if (a === null || b === null) return a === b;
  return a.mark.id === b.mark.id && a.mark.place === b.mark.place && JSON.stringify(a.move) === JSON.stringify(b.move);
}
