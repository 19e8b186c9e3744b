// The workspace panel type that shows one proposal from an AI app.
import { SparklesIcon } from "../../frame/shared/icons";
import type { PanelType } from "../../frame/workspace/panelRegistry";
import type { PanelInstance } from "../../frame/workspace/workspace";
import { useProposalNotices } from "./noticesStore";
import { kProposalPanelType } from "./openProposal";
import { kProposalLabel, proposalTabTitle } from "./panelRules";
import { ProposalPanel } from "./ProposalPanel";

function useProposalTitle(panel: PanelInstance): string {
  const title = useProposalNotices((s) => (panel.subject ? s.titles[panel.subject.id] : undefined));
  return proposalTabTitle(title);
}

export const proposalPanelType: PanelType = {
  id: kProposalPanelType,
  label: kProposalLabel,
  icon: SparklesIcon,
  multiple: true,
  views: false,
  subject: "proposal",
  subjectOptional: false,
  minWidth: 360,
  minHeight: 260,
  component: ProposalPanel,
  useTitle: useProposalTitle,
};
