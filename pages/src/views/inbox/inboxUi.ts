// What the Inbox view keeps while the page lives: the selection, the open add row and the
// text typed into each add row.
import { createStore } from "zustand/vanilla";
import { kNoSelection, type TaskSelection } from "./taskModel";

export interface InboxUiState {
  selection: TaskSelection;
  /** The task whose add-subtask row is open. */
  adding: string | null;
  /** Per task, what its add row holds. */
  addTexts: Record<string, string>;
}

export const inboxUi = createStore<InboxUiState>(() => ({ selection: kNoSelection, adding: null, addTexts: {} }));

export function setSelection(next: TaskSelection | ((now: TaskSelection) => TaskSelection)): void {
  inboxUi.setState((s) => {
    const selection = typeof next === "function" ? next(s.selection) : next;
    return selection === s.selection ? s : { selection };
  });
}

export function setAddText(id: string, text: string): void {
  inboxUi.setState((s) => ({ addTexts: { ...s.addTexts, [id]: text } }));
}
