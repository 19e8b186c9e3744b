// How the main window tells the capture bar which contexts are open, and which holds the composer.
import { browserStorage, type PageStorage } from "../appearance/pageStorage";

export const kOpenContextsKey = "mor.open-contexts";
export const kComposerContextKey = "mor.composer-context";

/** The primary panel's context first. */
export function writeOpenContexts(ids: string[], storage: PageStorage | undefined = browserStorage()): void {
  try {
    const text = JSON.stringify(ids);
    if (storage && storage.getItem(kOpenContextsKey) !== text) storage.setItem(kOpenContextsKey, text);
  } catch {
    // Ignored: the capture bar falls back to no open contexts.
  }
}

export function readOpenContexts(storage: PageStorage | undefined = browserStorage()): string[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(kOpenContextsKey) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

/** Null when the composer sits in the primary panel. */
export function writeComposerContext(id: string | null, storage: PageStorage | undefined = browserStorage()): void {
  try {
    if (!storage) return;
    if (id === null) storage.removeItem(kComposerContextKey);
    else if (storage.getItem(kComposerContextKey) !== id) storage.setItem(kComposerContextKey, id);
  } catch {
    // Ignored.
  }
}

export function readComposerContext(storage: PageStorage | undefined = browserStorage()): string | null {
  try {
    return storage?.getItem(kComposerContextKey) ?? null;
  } catch {
    return null;
  }
}
