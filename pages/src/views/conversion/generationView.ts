// A conversion (or an AI app's proposal) as the conversion commands answer with it.
import type { SourceView } from "../notebookPanel";

export type ConversionStatus = "running" | "review" | "applied" | "partly_applied" | "discarded" | "failed" | "stopped";
export type AiReach = "this_computer" | "local_network" | "remote";
export type Standing = "converted" | "saved" | "needs_answer" | "allowed_once" | "declined" | "unavailable";

export interface Finding {
  kind: string;
  message: string;
}

export interface DraftSection {
  id: string;
  parent_id: string | null;
  depth: number;
  placed: boolean;
  position: number;
  title: string;
  body: string;
  edited_title: string | null;
  edited_body: string | null;
  included: boolean;
  sources: SourceView[];
  findings: Finding[];
  op: string;
  target_note_id: string | null;
  target_title: string | null;
  current_body: string | null;
  replaces_your_edits: boolean;
  diff_accepted: boolean;
  stale: boolean;
}

export interface GenerationView {
  id: string;
  context_id: string;
  context_title: string;
  exploration_id: string | null;
  status: ConversionStatus;
  title: string;
  edited_title: string | null;
  connection_id: string;
  provider: string;
  endpoint: string;
  reach: AiReach | null;
  requested_model: string;
  models: string[];
  created_at: number;
  updated_at: number;
  stop_reason: string;
  error: string;
  hierarchical: boolean;
  progress: { done: number; planned: number; stage: "map" | "reduce" | "write" | null };
  input_tokens: number | null;
  output_tokens: number | null;
  sections: DraftSection[];
  findings: Finding[];
  contexts: { context_id: string; title: string; standing: Standing }[];
  left_out: { what: string; reason: string; count: number }[];
  resumable: boolean;
  updates: boolean;
  proposed_by: string | null;
  proposal: {
    client: string;
    unread: boolean;
    archived: boolean;
    contexts: { context_id: string; title: string; role: string; state: string | null }[];
    notebook_id: string | null;
  } | null;
}

/** One decision on a section; the fields left out stay as they are. */
export interface DraftEdit {
  proposal_id: string;
  reset: boolean;
  title?: string;
  body?: string;
  included?: boolean;
  accept_replacement?: boolean;
}
