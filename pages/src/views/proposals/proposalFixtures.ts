// Proposals for the tests, with invented names.
import type { ProposalContext, ProposalListItem } from "./proposalTypes";

export const ctx = (id: string, fields: Partial<ProposalContext> = {}): ProposalContext => ({
  context_id: id,
  title: `Context ${id}`,
  role: "contributing",
  state: null,
  ...fields,
});

export function proposal(id: string, fields: Partial<ProposalListItem> = {}): ProposalListItem {
  return {
    id,
    title: `Proposal ${id}`,
    client: "Quillmate",
    status: "review",
    unread: true,
    archived: false,
    origin_context_id: "a",
    origin_context_title: "Context a",
    contexts: [ctx("a", { role: "origin" })],
    sections: 2,
    preview: "Beds: north first.",
    updates: false,
    notebook_id: null,
    created_at: 1,
    ...fields,
  };
}
