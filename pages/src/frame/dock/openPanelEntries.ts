// Entries other parts of the page add to the "Open a panel" menu (the notebooks add theirs).

export interface OpenPanelEntry {
  label: string;
  onSelect(): void;
}

const entries: OpenPanelEntry[] = [];
const listeners = new Set<() => void>();
let snapshot: readonly OpenPanelEntry[] = [];

/** Adds entries after the built-in first one; gives the function that takes them out again. */
export function addOpenPanelEntries(added: readonly OpenPanelEntry[]): () => void {
  entries.push(...added);
  snapshot = [...entries];
  for (const listener of [...listeners]) listener();
  return () => {
    for (const entry of added) {
      const at = entries.indexOf(entry);
      if (at >= 0) entries.splice(at, 1);
    }
    snapshot = [...entries];
    for (const listener of [...listeners]) listener();
  };
}

export const openPanelEntries = {
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  },
  snapshot: (): readonly OpenPanelEntry[] => snapshot,
};
