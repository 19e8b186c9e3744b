// Opening a notebook's panel, and making a notebook, from anywhere in the main window.
import { CommandClient } from "../commands/commandClient";
import { runGuarded } from "../ui/runGuarded";
import { toast } from "../ui/toast";
import { uiStore } from "../ui/uiStore";
import { openPanel, panelShowingContext, patchPanelState, revealPanel } from "../workspace/workspaceController";
import { editorFocus, titleFocus } from "./focusRequests";

export const kNotebookPanelType = "exploration";

/** Shows the notebook's panel (an open one is revealed); with a note, selects it with every note unfolded. */
export function openNotebook(notebookId: string, noteId?: string): void {
  uiStore.setState({ view: "working" });
  const panel = openPanel(kNotebookPanelType, { kind: "exploration", id: notebookId });
  if (panel && noteId !== undefined) patchPanelState(panel.id, { note: noteId, closed: [] });
}

const creating = new Set<string>();

/** Makes a notebook (from a thought, or blank) and opens it; a second request while one runs does nothing. */
export async function createNotebook(thoughtId: string | null): Promise<void> {
  const key = thoughtId ?? "";
  if (creating.has(key)) return;
  creating.add(key);
  try {
    const made = await runGuarded(() => CommandClient.exploration.create(thoughtId) as Promise<string>);
    if (!made) return;
    (thoughtId === null ? titleFocus : editorFocus).ask(made.value);
    openNotebook(made.value);
  } finally {
    creating.delete(key);
  }
}

export const kThoughtDeletedNotice =
  "That thought was deleted. Restore it from Recently deleted (in Settings) to see it in its context.";
export const thoughtArchivedNotice = (contextTitle: string) =>
  `That thought is in “${contextTitle}”, which is in the Archive. Restore the context to see it there.`;

export interface ThoughtPlace {
  context_id: string;
  context_title: string;
  context_archived: boolean;
  context_deleted: boolean;
  deleted: boolean;
}

/** Shows the context a linked thought stands in, or says why it cannot. */
export function revealLinkedThought(thought: ThoughtPlace): void {
  if (thought.deleted || thought.context_deleted) {
    toast.info(kThoughtDeletedNotice);
    return;
  }
  if (thought.context_archived) {
    toast.info(thoughtArchivedNotice(thought.context_title));
    return;
  }
  showContextPanel(thought.context_id);
}

/** The Working view with the panel that shows the context, revealed, or a new one for it. */
export function showContextPanel(contextId: string): void {
  uiStore.setState({ view: "working" });
  const shown = panelShowingContext(contextId);
  if (shown) revealPanel(shown.id);
  else openPanel("context", { kind: "context", id: contextId });
}
