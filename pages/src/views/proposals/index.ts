// Proposals from AI apps: the rail's bell, a context's proposals line, the sidebar's counts,
// the panel that shows one proposal, and the way to open one.
export { ContextProposals } from "./ContextProposals";
export { ProposalBell } from "./ProposalBell";
export { ProposalCountBadge } from "./ProposalCountBadge";
export { openProposal, revealContext } from "./pageProposals";
export { proposalPanelType } from "./proposalPanelType";
export type { ProposalListItem, ProposalToOpen } from "./proposalTypes";
