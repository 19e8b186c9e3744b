// A draft as the conversion commands answer with it, for the review's tests.
import type { DraftSection, GenerationView } from "./generationView";

export function draftSection(id: string, over: Partial<DraftSection> = {}): DraftSection {
  return {
    id,
    parent_id: null,
    depth: 0,
    placed: true,
    position: 0,
    title: `Section ${id}`,
    body: `Body of ${id}`,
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
    ...over,
  };
}

export function draftView(over: Partial<GenerationView> = {}): GenerationView {
  return {
    id: "g1",
    context_id: "c1",
    context_title: "Kiln schedule",
    exploration_id: null,
    status: "review",
    title: "Firing notes",
    edited_title: null,
    connection_id: "k1",
    provider: "anthropic",
    endpoint: "http://127.0.0.1:9/v1",
    reach: "this_computer",
    requested_model: "scribe-2",
    models: ["scribe-2"],
    created_at: 1,
    updated_at: 2,
    stop_reason: "",
    error: "",
    hierarchical: false,
    progress: { done: 1, planned: 1, stage: null },
    input_tokens: 1500,
    output_tokens: 420,
    sections: [draftSection("s1")],
    findings: [],
    contexts: [],
    left_out: [],
    resumable: false,
    updates: false,
    proposed_by: null,
    proposal: null,
    ...over,
  };
}
