// Line wrapping in notes: `mor.wrap` holds "on" or "off", mirrored on the root
// element as data-wrap for the notes' style sheet.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { browserRoot, browserStorage, type PageStorage, type RootElement } from "../../frame/appearance/pageStorage";

export const kWrapKey = "mor.wrap";

export interface WrapState {
  wrap: boolean;
  setWrap(wrap: boolean): void;
}

export type WrapStore = StoreApi<WrapState>;

function readWrap(storage: () => PageStorage | undefined): boolean {
  try {
    return storage()?.getItem(kWrapKey) !== "off";
  } catch {
    return true;
  }
}

function mirror(root: () => RootElement | undefined, wrap: boolean): void {
  try {
    root()?.setAttribute("data-wrap", wrap ? "on" : "off");
  } catch {
    // nothing to mirror on
  }
}

export function createWrapStore(storage: () => PageStorage | undefined, root: () => RootElement | undefined): WrapStore {
  const store = createStore<WrapState>()((set) => ({
    wrap: readWrap(storage),
    setWrap(wrap) {
      try {
        storage()?.setItem(kWrapKey, wrap ? "on" : "off");
      } catch {
        // a failed save only loses the choice at the next start
      }
      set({ wrap });
      mirror(root, wrap);
    },
  }));
  mirror(root, store.getState().wrap);
  return store;
}

export const wrapStore: WrapStore = createWrapStore(browserStorage, browserRoot);

export function useWrap(): boolean {
  return useStore(wrapStore, (s) => s.wrap);
}
