// What deleting a focused thought takes with it, what it leaves, and where the focus goes.
import type { ThreadTree } from "../../frame/stream/threadTree";
import type { Entry } from "../../frame/stream/types";
import type { ReadingOrder } from "./readingOrder";

export interface DeletePlan {
  /** The thought and everything beneath it by parent in the window. */
  goes: string[];
  below: number;
  answersKept: number;
  next: string | null;
}

export function planDeletion(entries: readonly Entry[], tree: ThreadTree, order: ReadingOrder, id: string): DeletePlan {
  const kids = new Map<string, string[]>();
  for (const e of entries) {
    if (e.parent_id === null || e.parent_id === e.id) continue;
    const list = kids.get(e.parent_id);
    if (list) list.push(e.id);
    else kids.set(e.parent_id, [e.id]);
  }
  const going = new Set<string>([id]);
  const goes = [id];
  for (let i = 0; i < goes.length; i++)
    for (const c of kids.get(goes[i]) ?? []) {
      if (going.has(c)) continue;
      going.add(c);
      goes.push(c);
    }
  const kept = new Set<string>();
  for (const g of goes) for (const a of tree.answersOf(g)) if (!going.has(a.id)) kept.add(a.id);

  const at = order.index.get(id);
  const parent = at === undefined ? order.parentOf.get(id) : order.items[at].parent;
  let next: string | null = null;
  if (parent != null && order.index.has(parent) && !going.has(parent)) next = parent;
  else if (at !== undefined) {
    for (let i = at + 1; i < order.items.length && next === null; i++)
      if (!going.has(order.items[i].entry.id)) next = order.items[i].entry.id;
    for (let i = at - 1; i >= 0 && next === null; i--)
      if (!going.has(order.items[i].entry.id)) next = order.items[i].entry.id;
  }
  return { goes, below: goes.length - 1, answersKept: kept.size, next };
}
