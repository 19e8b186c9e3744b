// The user's own keys for the workspace shortcuts, kept in `mor.shortcuts` as
// the JSON of the shortcuts that differ from their defaults.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";
import { defaultShortcuts, type ShortcutId, type ShortcutKeys } from "./appShortcuts";
import { checkShortcut, keptChanges, overlay, type ShortcutChanges } from "./shortcutChecks";

export const kShortcutsKey = "mor.shortcuts";

export interface ShortcutState {
  /** Only the shortcuts whose keys differ from their defaults. */
  changed: ShortcutChanges;
  /** Whether the last save reached the page storage. */
  saved: boolean;
  /** Gives the refusal and changes nothing, or sets the keys and gives nothing. */
  setShortcut(id: ShortcutId, text: string | undefined): string | undefined;
  /** Sets the default again; refused when another shortcut holds it now. */
  resetShortcut(id: ShortcutId): string | undefined;
  restoreDefaults(): void;
}

export type ShortcutStore = StoreApi<ShortcutState>;

function readStored(storage: () => PageStorage | undefined): unknown {
  try {
    const text = storage()?.getItem(kShortcutsKey);
    return text == null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

function writeStored(storage: () => PageStorage | undefined, changed: ShortcutChanges): boolean {
  try {
    const s = storage();
    if (!s) return false;
    if (Object.keys(changed).length === 0) s.removeItem(kShortcutsKey);
    else s.setItem(kShortcutsKey, JSON.stringify(changed));
    return true;
  } catch {
    return false;
  }
}

export function createShortcutStore(storage: () => PageStorage | undefined): ShortcutStore {
  return createStore<ShortcutState>()((set, get) => {
    const save = (changed: ShortcutChanges) => set({ changed, saved: writeStored(storage, changed) });
    const setShortcut = (id: ShortcutId, text: string | undefined) => {
      const refusal = checkShortcut(id, text, overlay(defaultShortcuts, get().changed));
      if (refusal !== undefined) return refusal;
      const changed = { ...get().changed };
      if (text === defaultShortcuts[id]) delete changed[id];
      else changed[id] = text;
      save(changed);
      return undefined;
    };
    return {
      changed: keptChanges(readStored(storage), defaultShortcuts),
      saved: true,
      setShortcut,
      resetShortcut: (id) => setShortcut(id, defaultShortcuts[id]),
      restoreDefaults: () => save({}),
    };
  });
}

export const shortcutStore: ShortcutStore = createShortcutStore(browserStorage);

/** The defaults with the user's changes laid over them. */
export function effectiveShortcuts(store: ShortcutStore = shortcutStore): ShortcutKeys {
  return overlay(defaultShortcuts, store.getState().changed);
}

export function useShortcutStore<T>(selector: (state: ShortcutState) => T): T {
  return useStore(shortcutStore, selector);
}
