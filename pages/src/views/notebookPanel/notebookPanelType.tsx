// The workspace panel type that shows one notebook.
import { BookIcon } from "../../frame/shared/lineIcons";
import { kNotebookPanelType } from "../../frame/notebooks/openNotebook";
import { useNotebookState } from "../../frame/notebooks/pageNotebooks";
import { type PanelType } from "../../frame/workspace/panelRegistry";
import type { PanelInstance } from "../../frame/workspace/workspace";
import { NotebookPanel } from "./NotebookPanel";
import { notebookOfPanel, panelScrolls, restoreScrolls, shownNotebookTitle } from "./panelState";

export const kNotebookLabel = "Notebook";

function useNotebookTitle(panel: PanelInstance): string {
  const state = useNotebookState(notebookOfPanel(panel) ?? "");
  if (!state || state.status !== "ready") return kNotebookLabel;
  return shownNotebookTitle(state.title, state.titleDraft, 40);
}

export const notebookPanelType: PanelType = {
  id: kNotebookPanelType,
  label: kNotebookLabel,
  icon: BookIcon,
  multiple: true,
  views: false,
  subject: "exploration",
  subjectOptional: false,
  minWidth: 360,
  minHeight: 260,
  component: NotebookPanel,
  useTitle: useNotebookTitle,
  snapshot(panel) {
    const scroll = panelScrolls(panel.id);
    return scroll && Object.keys(scroll).length > 0 ? { scroll: { ...scroll } } : undefined;
  },
  restore(panel) {
    restoreScrolls(panel.id, panel.state.scroll);
  },
};
