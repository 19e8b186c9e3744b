// What the rest of the page sees of a drag in the context list: the subject, the pointer and the target.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { DragSubject, DropTarget } from "./dragTypes";

export interface DragState {
  subject: DragSubject | null;
  /** The pointer, in window pixels. */
  x: number;
  y: number;
  over: DropTarget | null;
}

export type DragStore = StoreApi<DragState>;

export const kIdleDrag: DragState = { subject: null, x: 0, y: 0, over: null };

export function createDragStore(): DragStore {
  return createStore<DragState>()(() => ({ ...kIdleDrag }));
}

export const dragStore: DragStore = createDragStore();

export function useDragStore<T>(selector: (state: DragState) => T, store: DragStore = dragStore): T {
  return useStore(store, selector);
}
