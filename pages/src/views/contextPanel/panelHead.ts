// The parts of a `ContextHead` the context panel's header reads, and what it says from them.
import type { ContextHead } from "../../frame/sessions/streamSessions";
import { plural } from "../../frame/shared/format";

export interface HeadContext {
  id: string;
  title: string;
  parent_id?: string | null;
  folder_id?: string | null;
  finished?: string | null;
  next_action?: string;
  current_state?: string;
  last_active_at?: number;
}

export interface HeadSummary {
  id: string;
  title: string;
  finished?: string | null;
}

export interface HeadCheckpoint {
  id: string;
  kind: "manual" | "auto" | "complete";
  note?: string | null;
  created_at: number;
}

export interface HeadResume {
  checkpoint: HeadCheckpoint;
  planned: string;
  new_notes: number;
}

export interface HeadRef {
  id: string;
  kind: string;
  title?: string | null;
  locator?: string | null;
  [field: string]: unknown;
}

export interface HeadLinkEnd {
  entity_type: string;
  id: string;
  label: string;
  context_id?: string | null;
}

export interface HeadLink {
  link: { id: string; relation: string; from_type: string; from_id: string; to_type: string; to_id: string };
  from: HeadLinkEnd;
  to: HeadLinkEnd;
}

export interface PanelHead {
  context: HeadContext;
  parent: HeadSummary | null;
  children: HeadSummary[];
  resume: HeadResume | null;
  references: HeadRef[];
  links: HeadLink[];
  filter_counts?: Record<string, unknown>;
  /** Live, unmoved thoughts of the context linked to a live notebook. */
  explorations?: number;
}

/** The head as the header reads it; absent lists read as empty. */
export function panelHead(head: ContextHead): PanelHead {
  const h = head as Partial<PanelHead>;
  return {
    context: h.context as HeadContext,
    parent: h.parent ?? null,
    children: h.children ?? [],
    resume: h.resume ?? null,
    references: h.references ?? [],
    links: h.links ?? [],
    filter_counts: h.filter_counts,
    explorations: typeof h.explorations === "number" ? h.explorations : 0,
  };
}

const filled = (text: string | null | undefined) => typeof text === "string" && text !== "";

/** Whether the card has anything to say. */
export function hasResumeHint(head: Pick<PanelHead, "context" | "resume">): boolean {
  const resume = head.resume;
  if (!resume) return false;
  return filled(resume.checkpoint.note) || filled(head.context.next_action) || filled(resume.planned) || resume.new_notes > 0;
}

/** The card's last line: what was planned (the context's own "Next" first), then what came since. */
export function resumeLastLine(head: Pick<PanelHead, "context" | "resume">): string {
  const resume = head.resume;
  const planned = filled(head.context.next_action) ? head.context.next_action! : (resume?.planned ?? "");
  const since = resume && resume.new_notes > 0 ? `${plural(resume.new_notes, "note")} since` : "nothing new since";
  return (planned !== "" ? `You planned: ${planned} · ` : "") + since;
}

/** References the details list shows: all but attachments, which the stream shows. */
export function detailReferences(refs: readonly HeadRef[]): HeadRef[] {
  return refs.filter((r) => r.kind !== "attachment");
}

/** The number the "Show details" item carries: sub-contexts, connections and references that are not attachments. */
export function detailsCount(head: PanelHead): number {
  return head.children.length + head.links.length + detailReferences(head.references).length;
}
