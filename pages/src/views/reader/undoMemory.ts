// Per context, the deletion time of the last deletion undone there, so that an undo brings
// a deletion back once. Kept in page storage; at most 500 contexts, the oldest dropped first.
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";

export const kUndoKey = "mor.undo";
export const kUndoKept = 500;

/** The stored map; anything unreadable reads as empty, and only finite numbers stay. */
export function readUndoMemory(raw: string | null | undefined): Map<string, number> {
  const out = new Map<string, number>();
  if (!raw) return out;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return out;
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return out;
  for (const [key, value] of Object.entries(parsed as Record<string, unknown>))
    if (typeof value === "number" && Number.isFinite(value)) out.set(key, value);
  return out;
}

export function createUndoMemory(storage: () => PageStorage | undefined = browserStorage) {
  let memory: Map<string, number> | null = null;
  const read = () => {
    if (memory === null) {
      let raw: string | null | undefined = null;
      try {
        raw = storage()?.getItem(kUndoKey);
      } catch {
        raw = null;
      }
      memory = readUndoMemory(raw);
    }
    return memory;
  };
  return {
    undone: (contextId: string): number => read().get(contextId) ?? 0,
    /** The context's value becomes the greater of `deletedAt` and what it was; it moves to the end. */
    remember(contextId: string, deletedAt: number): void {
      const map = read();
      const value = Math.max(map.get(contextId) ?? 0, deletedAt);
      map.delete(contextId);
      map.set(contextId, value);
      while (map.size > kUndoKept) map.delete(map.keys().next().value as string);
      try {
        storage()?.setItem(kUndoKey, JSON.stringify(Object.fromEntries(map)));
      } catch {
        // remembered for this page only
      }
    },
    contexts: (): string[] => [...read().keys()],
  };
}

export type UndoMemory = ReturnType<typeof createUndoMemory>;
