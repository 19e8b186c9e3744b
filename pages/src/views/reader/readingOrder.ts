// The order Reader mode walks a window in: each root, then depth first its answers and,
// when its branch is open, its children; and where a thought hidden or gone leaves the focus.
import { entryCursor } from "../../frame/stream/compare";
import type { ThreadTree } from "../../frame/stream/threadTree";
import type { Entry } from "../../frame/stream/types";

export interface OrderItem {
  entry: Entry;
  /** The thought it hangs from: its parent, or for an answer its question. */
  parent: string | null;
  depth: number;
  /** The question it answers, when it is an answer. */
  answerOf: string | null;
  canFold: boolean;
  open: boolean;
}

export interface ReadingOrder {
  items: OrderItem[];
  /** Position of each id in `items`. */
  index: Map<string, number>;
  /** Child to parent and answer to question, over every loaded thought, shown or not. */
  parentOf: Map<string, string>;
  byId: Map<string, Entry>;
}

const kClimbLimit = 1000;

/** `isOpen` says whether the user left a branch open; filtered and pruned branches are always open. */
export function buildReadingOrder(tree: ThreadTree, isOpen: (id: string) => boolean): ReadingOrder {
  const items: OrderItem[] = [];
  const index = new Map<string, number>();
  const parentOf = new Map<string, string>();
  const byId = new Map<string, Entry>();
  const seen = new Set<string>();

  const add = (item: OrderItem) => {
    index.set(item.entry.id, items.length);
    items.push(item);
  };
  // Explicit stack: deep branches must not exhaust the call stack. Hidden thoughts are walked
  // too, without being added, so the parent map knows where they hang.
  type Visit = { e: Entry; parent: string | null; depth: number; answerOf: string | null; shown: boolean };
  const stack: Visit[] = [];
  for (let r = tree.roots.length - 1; r >= 0; r--)
    stack.push({ e: tree.roots[r], parent: null, depth: 0, answerOf: null, shown: true });
  while (stack.length > 0) {
    const v = stack.pop()!;
    const id = v.e.id;
    if (seen.has(id)) continue;
    seen.add(id);
    byId.set(id, v.e);
    if (v.parent !== null) parentOf.set(id, v.parent);
    if (v.answerOf !== null) {
      if (v.shown) add({ entry: v.e, parent: v.parent, depth: v.depth, answerOf: v.answerOf, canFold: false, open: false });
      continue;
    }
    const children = tree.childrenOf(id);
    const pruned = tree.pruned(id);
    const canFold = children.length > 0 && !tree.filtered && !pruned;
    const open = tree.filtered || pruned || isOpen(id);
    if (v.shown) add({ entry: v.e, parent: v.parent, depth: v.depth, answerOf: null, canFold, open });
    for (let c = children.length - 1; c >= 0; c--)
      stack.push({ e: children[c], parent: id, depth: v.depth + 1, answerOf: null, shown: v.shown && open });
    const answers = tree.answersOf(id);
    for (let a = answers.length - 1; a >= 0; a--)
      stack.push({ e: answers[a], parent: id, depth: v.depth + 1, answerOf: id, shown: v.shown });
  }
  return { items, index, parentOf, byId };
}

/** The root a thought hangs from, by the parent map (bounded against cycles). */
export function rootOf(order: ReadingOrder, id: string): string {
  let at = id;
  for (let steps = 0; steps < kClimbLimit; steps++) {
    const up = order.parentOf.get(at);
    if (up === undefined || up === id) break;
    at = up;
  }
  return at;
}

/** The stream cursor of the thought's root, or null when the root is not loaded. */
export function rootCursor(order: ReadingOrder, id: string): string | null {
  const root = order.byId.get(rootOf(order, id));
  return root ? entryCursor(root) : null;
}

export type Resolved =
  | { how: "none" }
  | { how: "found"; id: string }
  | { how: "ancestor"; id: string }
  | { how: "neighbour"; id: string | null };

export interface ResolveInput {
  markId: string | null;
  order: ReadingOrder;
  /** Whether the thought was seen deleted since the view opened. */
  deleted(id: string): boolean;
  /** The last order in which the mark was found. */
  earlier: ReadingOrder | null;
}

/** Where the focus stands for a mark in an order. */
export function resolveFocus({ markId, order, deleted, earlier }: ResolveInput): Resolved {
  if (markId === null) return { how: "none" };
  if (order.index.has(markId)) return { how: "found", id: markId };
  if (order.byId.has(markId)) {
    let at = markId;
    for (let steps = 0; steps < kClimbLimit; steps++) {
      const up = order.parentOf.get(at);
      if (up === undefined || up === markId) break;
      if (order.index.has(up)) return { how: "ancestor", id: up };
      at = up;
    }
  }
  if (deleted(markId) && earlier) {
    const at = earlier.index.get(markId);
    if (at !== undefined) {
      const ids = earlier.items;
      for (let i = at + 1; i < ids.length; i++) if (order.index.has(ids[i].entry.id)) return { how: "neighbour", id: ids[i].entry.id };
      for (let i = at - 1; i >= 0; i--) if (order.index.has(ids[i].entry.id)) return { how: "neighbour", id: ids[i].entry.id };
      return { how: "neighbour", id: null };
    }
  }
  return { how: "none" };
}
