// Opening a proposal beside a context of its own, and showing a context's panel.
import type { PanelInstance, PanelSubject } from "../../frame/workspace/workspace";
import { contextToOpen } from "./proposalLists";
import type { ProposalToOpen } from "./proposalTypes";

export const kProposalPanelType = "proposal";

export interface ProposalOpenerDeps {
  showWorkingView(): void;
  /** The panel showing the context: the primary one when it does, else any. */
  findContextPanel(contextId: string): PanelInstance | undefined;
  revealPanel(id: string): void;
  /** Opens a panel of the type, or reveals the one that already shows the subject. */
  openPanel(type: string, subject: PanelSubject): PanelInstance | null;
}

export function createProposalOpener(deps: ProposalOpenerDeps) {
  function showContext(contextId: string): void {
    const shown = deps.findContextPanel(contextId);
    if (shown) deps.revealPanel(shown.id);
    else deps.openPanel("context", { kind: "context", id: contextId });
  }

  function revealContext(contextId: string): void {
    deps.showWorkingView();
    showContext(contextId);
  }

  function openProposal(item: ProposalToOpen, preferredContextId?: string | null): PanelInstance | null {
    const contextId = contextToOpen(item, preferredContextId);
    deps.showWorkingView();
    if (contextId) showContext(contextId);
    return deps.openPanel(kProposalPanelType, { kind: "proposal", id: item.id });
  }

  return { openProposal, revealContext };
}
