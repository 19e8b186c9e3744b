// What the conversion setup reads: the preview of a conversion and the questions it asks.
import type { AiReach, Standing } from "./generationView";

export type ContextAnswer = "allowed_once" | "declined";

export interface ContextQuestion {
  context_id: string;
  title: string;
  folder: string | null;
  notebooks: { id: string; title: string; notes: number }[];
  items: number;
  chars: number;
  estimated_tokens: number;
  answer: ContextAnswer | null;
  chosen: boolean;
}

export interface ConversionNotebook {
  id: string;
  title: string;
  notes: number;
  notes_included: number;
  title_included: boolean;
  excluded_by_you: boolean;
  contexts: string[];
}

export interface PreviewBranch {
  id: string;
  context_id: string;
  label: string;
  kind: string;
  beneath: number;
  created_at: number;
}

export interface UpdateTarget {
  id: string;
  title: string;
  notes: number;
  untouched: number;
  edited: number;
  yours: number;
  included: number;
  contexts: string[];
}

export interface ConversionPreview {
  context_id: string;
  context_title: string;
  connection_id: string;
  provider: string;
  endpoint: string;
  reach: AiReach;
  model: string;
  budget_tokens: number;
  output_tokens: number;
  thoughts: number;
  answers: number;
  notes: number;
  references: number;
  questions: ContextQuestion[];
  contexts: { context_id: string; title: string; standing: Standing }[];
  notebooks: ConversionNotebook[];
  left_out: { what: string; reason: string; count: number }[];
  estimated_tokens: number;
  hierarchical: boolean;
  requests: number;
  unanswered: number;
  ready: boolean;
  branches: PreviewBranch[];
  target: UpdateTarget | null;
  changed_since: number | null;
}

/** What every preview and start is asked with. */
export interface ConversionOptions {
  context_id: string;
  answers: { context_id: string; answer: ContextAnswer }[];
  excluded_notebooks: string[];
  notebook_id: string | null;
  extra_contexts: string[];
  branches: string[];
  input_notebooks: string[];
}

/** A row of the conversion list. */
export interface ConversionRow {
  id: string;
  context_id: string;
  exploration_id: string | null;
  status: string;
  updates: boolean;
  proposed_by: string | null;
  updated_at: number;
}
