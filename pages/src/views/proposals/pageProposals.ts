// The proposal openers and the notices' refresh bound to the real page.
import { setView } from "../../frame/app/actions";
import { CommandClient } from "../../frame/commands/commandClient";
import { openPanel, panelShowingContext, revealPanel } from "../../frame/workspace/workspaceController";
import { proposalNoticesStore, refreshProposalNotices } from "./noticesStore";
import { createProposalOpener } from "./openProposal";

// Looked up when called: a panel may open a proposal before the workspace is bound.
export const { openProposal, revealContext } = createProposalOpener({
  showWorkingView: () => setView("working"),
  findContextPanel: (contextId) => panelShowingContext(contextId),
  revealPanel: (id) => revealPanel(id),
  openPanel: (type, subject) => openPanel(type, subject),
});

export const refreshPageNotices = () => refreshProposalNotices(proposalNoticesStore, CommandClient.proposals);
