// The notebook panel's type id, and showing a context's panel from a notebook.
import { uiStore } from "../ui/uiStore";
import { openPanel, panelShowingContext, revealPanel } from "../workspace/workspaceController";

export const kNotebookPanelType = "exploration";

/** The Working view with the panel that shows the context, revealed, or a new one for it. */
export function showContextPanel(contextId: string): void {
  uiStore.setState({ view: "working" });
  const shown = panelShowingContext(contextId);
  if (shown) revealPanel(shown.id);
  else openPanel("context", { kind: "context", id: contextId });
}
