// The page's one notebook store, bound to the program, the change feed and the flush registry.
import { useStore } from "zustand";
import { onChanges } from "../app/pageSync";
import { CommandClient } from "../commands/commandClient";
import { registerFlusher } from "../store/flushRegistry";
import { toast } from "../ui/toast";
import type { NotebookState } from "./notebookRecords";
import { createNotebookStore } from "./notebookStore";

export const notebookStore = createNotebookStore({ commands: CommandClient.exploration, toast, onChanges });

// Hiding the window and quitting save every open notebook first.
registerFlusher(() => notebookStore.flushAllNotebooks());

export const {
  retainNotebook,
  reloadNotebook,
  editNoteDraft,
  saveNoteDraft,
  editNotebookTitle,
  saveNotebookTitle,
  flushNotebook,
  keepMyNote,
  takeTheirNote,
  addNoteDraft,
  removeNoteDraft,
  moveNoteDraft,
  linkThoughtToNotebook,
  unlinkThoughtFromNotebook,
} = notebookStore;

export function useNotebookState(id: string): NotebookState | undefined {
  return useStore(notebookStore.store, (s) => s.notebooks[id]);
}
