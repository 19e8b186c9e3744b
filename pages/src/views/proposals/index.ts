// Proposals from AI apps: the rail's bell, a context's proposals line, the sidebar's counts
// and the way to open one.
export { ContextProposals } from "./ContextProposals";
export { ProposalBell } from "./ProposalBell";
export { ProposalCountBadge } from "./ProposalCountBadge";
export { openProposal, revealContext } from "./pageProposals";
export type { ProposalListItem, ProposalToOpen } from "./proposalTypes";
