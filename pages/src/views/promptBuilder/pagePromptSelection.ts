// The main page's one prompt selection, bound to its commands, change feed and dialogs.
import { useStore } from "zustand";
import { onChanges } from "../../frame/app/pageSync";
import { CommandClient } from "../../frame/commands/commandClient";
import { errorText, toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { createPromptSelection, type PromptSelectionState } from "./promptSelection";

export const promptSelection = createPromptSelection({
  threads: (ids) => CommandClient.entry.threads(ids),
  onChanges,
  openDialog: (request) => uiStore.getState().openDialog(request),
  toast,
  errorText,
});

export function usePromptSelection<T>(pick: (s: PromptSelectionState) => T): T {
  return useStore(promptSelection.store, pick);
}
