// Page-wide UI state: the view, the active context, the open dialog, the sidebar's
// expanded folders and the toasts on screen. Nothing here is saved.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { DialogRequest } from "../dialogs/dialogRequest";

export type View = "working" | "inbox" | "knowledge" | "archive";

export type { DialogRequest } from "../dialogs/dialogRequest";

export type ToastKind = "info" | "error";

export interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

export interface UiState {
  view: View;
  contextId: string | null;
  dialog: DialogRequest | null;
  openFolders: Record<string, true>;
  toasts: Toast[];
  toggleFolder(id: string): void;
  openFolder(ids: string[]): void;
  openDialog(request: DialogRequest): void;
  closeDialog(): void;
}

export type UiStore = StoreApi<UiState>;

export function createUiStore(): UiStore {
  return createStore<UiState>()((set) => ({
    view: "working",
    contextId: null,
    dialog: null,
    openFolders: {},
    toasts: [],
    toggleFolder: (id) =>
      set(({ openFolders }) => {
        const next = { ...openFolders };
        if (next[id]) delete next[id];
        else next[id] = true;
        return { openFolders: next };
      }),
    openFolder: (ids) =>
      set(({ openFolders }) => {
        if (ids.every((id) => openFolders[id])) return {};
        const next = { ...openFolders };
        for (const id of ids) next[id] = true;
        return { openFolders: next };
      }),
    openDialog: (request) => set({ dialog: request }),
    closeDialog: () => set({ dialog: null }),
  }));
}

export const uiStore: UiStore = createUiStore();

export function useUiStore<T>(selector: (state: UiState) => T): T {
  return useStore(uiStore, selector);
}
