// Which branches of the stream the user opened: a list of thought ids kept in page storage,
// read once, changed in memory, written shortly after the last change and when the page unloads.
import { createStore } from "zustand/vanilla";
import { browserStorage, type PageStorage } from "../appearance/pageStorage";

export const kBranchesKey = "mor.branches";
export const kBranchesKept = 2000;
export const kBranchesWriteMs = 300;
/** Sent when branches change from outside the rows (Reader mode, going to a thought, undo). */
export const kBranchesEvent = "mor:branches";

export interface OpenBranchesState {
  version: number;
}

export function readBranchList(raw: string | null | undefined): string[] {
  if (!raw) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? parsed.filter((x): x is string => typeof x === "string") : [];
  } catch {
    return [];
  }
}

export function createOpenBranches(storage: () => PageStorage | undefined = browserStorage, target?: EventTarget) {
  const store = createStore<OpenBranchesState>(() => ({ version: 0 }));
  // Insertion order is the age: the first key is the oldest.
  let open: Set<string> | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const ids = () => {
    if (open === null) {
      let raw: string | null | undefined;
      try {
        raw = storage()?.getItem(kBranchesKey);
      } catch {
        raw = null;
      }
      open = new Set(readBranchList(raw).slice(-kBranchesKept));
    }
    return open;
  };

  const flush = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    if (open === null) return;
    try {
      storage()?.setItem(kBranchesKey, JSON.stringify([...open]));
    } catch {
      // kept for this page only
    }
  };

  const changed = (outside: boolean) => {
    store.setState((s) => ({ version: s.version + 1 }));
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(flush, kBranchesWriteMs);
    if (outside) (target ?? globalThis).dispatchEvent?.(new Event(kBranchesEvent));
  };

  const set = (id: string, isOpen: boolean, outside = false) => {
    const list = ids();
    if (isOpen) {
      list.delete(id);
      list.add(id);
      while (list.size > kBranchesKept) list.delete(list.values().next().value as string);
    } else if (!list.delete(id)) return;
    changed(outside);
  };

  return {
    store,
    isOpen: (id: string) => ids().has(id),
    setOpen: (id: string, isOpen: boolean) => set(id, isOpen),
    /** Opens branches on behalf of something other than the row itself. */
    openFromOutside: (list: readonly string[]) => {
      for (const id of list) set(id, true, true);
    },
    /** Opens or closes one branch on behalf of something other than the row itself. */
    setFromOutside: (id: string, isOpen: boolean) => set(id, isOpen, true),
    list: () => [...ids()],
    flush,
  };
}

export type OpenBranches = ReturnType<typeof createOpenBranches>;

export const openBranches: OpenBranches = createOpenBranches();
