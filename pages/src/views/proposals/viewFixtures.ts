// Proposal views for the tests, with invented names.
import type { DraftSection, GenerationView } from "./generationView";
import { ctx } from "./proposalFixtures";

export function section(id: string, fields: Partial<DraftSection> = {}): DraftSection {
  return {
    id,
    parent_id: null,
    depth: 0,
    placed: false,
    position: 0,
    title: `Note ${id}`,
    body: `Text of ${id}.`,
    edited_title: null,
    edited_body: null,
    included: true,
    sources: [],
    findings: [],
    op: "create",
    target_note_id: null,
    target_title: null,
    current_body: null,
    replaces_your_edits: false,
    diff_accepted: false,
    stale: false,
    ...fields,
  };
}

export function view(fields: Partial<GenerationView> = {}, proposal: Partial<NonNullable<GenerationView["proposal"]>> = {}): GenerationView {
  return {
    id: "g1",
    context_id: "a",
    context_title: "Boatyard",
    exploration_id: null,
    status: "review",
    title: "Hull repairs",
    edited_title: null,
    connection_id: "client-1",
    provider: "mcp",
    endpoint: "",
    reach: null,
    requested_model: "Quillmate",
    models: [],
    created_at: 1,
    updated_at: 1,
    stop_reason: "",
    error: "",
    hierarchical: false,
    progress: { done: 0, planned: 0, stage: null },
    input_tokens: null,
    output_tokens: null,
    sections: [section("s1"), section("s2")],
    findings: [],
    contexts: [],
    left_out: [],
    resumable: false,
    updates: false,
    proposed_by: "Quillmate",
    proposal: {
      client: "Quillmate",
      unread: false,
      archived: false,
      contexts: [ctx("a", { role: "origin", title: "Boatyard" }), ctx("b", { title: "Sails" })],
      notebook_id: null,
      ...proposal,
    },
    ...fields,
  };
}
