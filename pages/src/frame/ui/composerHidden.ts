// Whether the user hid the composer; kept in page storage so it stays hidden after a restart.
import { useSyncExternalStore } from "react";
import { browserStorage, type PageStorage } from "../appearance/pageStorage";

export const kComposerHiddenKey = "mor.composer-hidden";

// Views that show or hide the composer re-read the flag whenever this page changes it.
const listeners = new Set<() => void>();

export function setComposerHidden(hidden: boolean, storage: () => PageStorage | undefined = browserStorage): void {
  try {
    if (hidden) storage()?.setItem(kComposerHiddenKey, "yes");
    else storage()?.removeItem(kComposerHiddenKey);
  } catch {
    // the choice holds for this page only
  }
  for (const listener of [...listeners]) listener();
}

export function isComposerHidden(storage: () => PageStorage | undefined = browserStorage): boolean {
  try {
    return storage()?.getItem(kComposerHiddenKey) === "yes";
  } catch {
    return false;
  }
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  window.addEventListener("storage", listener);
  return () => {
    listeners.delete(listener);
    window.removeEventListener("storage", listener);
  };
}

/** The flag, following changes made in this page and in the other window. */
export function useComposerHidden(): boolean {
  return useSyncExternalStore(subscribe, () => isComposerHidden(), () => false);
}
