// Which Inbox tasks are collapsed: a list of ids in page storage, written whole on every change.
import { createStore } from "zustand/vanilla";
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";
import { readBranchList } from "../../frame/stream/openBranches";

export const kCollapsedKey = "mor.inbox.collapsed";

export function createCollapsedTasks(storage: () => PageStorage | undefined = browserStorage) {
  const read = (): ReadonlySet<string> => {
    try {
      return new Set(readBranchList(storage()?.getItem(kCollapsedKey)));
    } catch {
      return new Set();
    }
  };
  const store = createStore<{ ids: ReadonlySet<string> }>(() => ({ ids: read() }));

  /** Collapses (true) or expands (false) the tasks; nothing happens when they all are so already. */
  const set = (ids: readonly string[], collapsed: boolean) => {
    const now = store.getState().ids;
    if (ids.every((id) => now.has(id) === collapsed)) return;
    const next = new Set(now);
    for (const id of ids) {
      if (collapsed) next.add(id);
      else next.delete(id);
    }
    store.setState({ ids: next });
    try {
      storage()?.setItem(kCollapsedKey, JSON.stringify([...next]));
    } catch {
      // kept for this page only
    }
  };
  return {
    store,
    set,
    toggle: (id: string) => set([id], !store.getState().ids.has(id)),
    expand: (ids: readonly string[]) => set(ids, false),
  };
}

export type CollapsedTasks = ReturnType<typeof createCollapsedTasks>;

export const collapsedTasks: CollapsedTasks = createCollapsedTasks();
