// The notebook openers bound to the real page: its command client, UI store and workspace.
import { CommandClient } from "../../frame/commands/commandClient";
import { setView, withErrorToast } from "../../frame/app/actions";
import { requestReveal } from "../../frame/stream/revealRequests";
import { openBranches } from "../../frame/stream/openBranches";
import { toast } from "../../frame/ui/toast";
import { openPanel, panelShowingContext, patchPanelState, revealPanel } from "../../frame/workspace/workspaceController";
import { createNotebookOpeners } from "./notebookOpeners";

// Every page function is looked up when it is called: the context panel (which shows the
// context's notebooks) loads while the workspace does, so these may not be bound yet here.
export const { openNotebook, createNotebook, revealLinkedThought } = createNotebookOpeners({
  commands: CommandClient,
  showWorkingView: () => setView("working"),
  openPanel: (type, subject) => openPanel(type, subject),
  setPanelState: (id, fields) => patchPanelState(id, fields),
  findContextPanel: (contextId) => panelShowingContext(contextId),
  revealPanel: (id) => revealPanel(id),
  openBranches: (ids) => openBranches.openFromOutside(ids),
  reveal: (panel, contextId, entryId, cursor) => void requestReveal(panel, contextId, entryId, cursor),
  withErrorToast: (call) => withErrorToast(call),
  toast,
});

// Linking goes through the notebook store, which reloads an open notebook after it.
export { linkThoughtToNotebook } from "../../frame/notebooks/pageNotebooks";
