// Loaded-thought lookups for the planner, built once per window object: a burst of
// hundreds of events asks them for every event.
import type { StreamWindow } from "../stream/types";

export interface WindowIndex {
  has(id: string): boolean;
  /** Loaded thoughts that a loaded link ties to the id, either direction, in link order. */
  linked(id: string): string[];
}

const indexes = new WeakMap<StreamWindow, WindowIndex>();
const kNone: string[] = [];

export function windowIndex(win: StreamWindow): WindowIndex {
  let index = indexes.get(win);
  if (!index) {
    index = buildIndex(win);
    indexes.set(win, index);
  }
  return index;
}

function buildIndex(win: StreamWindow): WindowIndex {
  const loaded = new Set(win.entries.map((e) => e.id));
  const linked = new Map<string, Set<string>>();
  const add = (id: string, other: string) => {
    const set = linked.get(id);
    if (set) set.add(other);
    else linked.set(id, new Set([other]));
  };
  for (const { link } of win.links) {
    if (loaded.has(link.to_id)) add(link.from_id, link.to_id);
    if (loaded.has(link.from_id)) add(link.to_id, link.from_id);
  }
  return {
    has: (id) => loaded.has(id),
    linked: (id) => {
      const set = linked.get(id);
      return set ? [...set] : kNone;
    },
  };
}
