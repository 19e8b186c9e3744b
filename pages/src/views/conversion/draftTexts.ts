// What the draft review says about a draft and its sections, worked out from the view alone.
import type { DraftSection, GenerationView } from "./generationView";

/** A token count as the review prints it: 999, 1.5k, 12k. */
export function shortTokens(n: number): string {
  if (n >= 10_000) return `${Math.round(n / 1000)}k`;
  if (n >= 1000) return `${(n / 1000).toFixed(1)}k`;
  return String(n);
}

export const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

export const shownTitle = (s: DraftSection) => s.edited_title ?? s.title;
export const shownBody = (s: DraftSection) => s.edited_body ?? s.body;
export const editedByYou = (s: DraftSection) => s.edited_title !== null || s.edited_body !== null;

/** A section replacing a note the user edited: it goes in only once its change is accepted. */
export const isProtected = (s: DraftSection, readOnly: boolean) => s.replaces_your_edits && !s.stale && !readOnly;

export const countsTowardsApproval = (s: DraftSection) => s.included && !s.stale;

export function draftFacts(view: GenerationView): string {
  const model = view.models[0] ?? view.requested_model;
  let line = view.proposed_by !== null ? `Proposed by ${view.proposed_by} (MCP)` : `Written by ${view.provider}/${model}`;
  if (view.proposed_by === null && view.models.some((m) => m !== view.requested_model) && view.models[0] !== view.requested_model)
    line += ` (asked for ${view.requested_model})`;
  line += ` · ${plural(view.progress.done, "request")}`;
  if (view.input_tokens !== null)
    line += ` · ${shortTokens(view.input_tokens)} tokens in, ${shortTokens(view.output_tokens ?? 0)} out`;
  const titled = (standing: string) => view.contexts.filter((c) => c.standing === standing).map((c) => c.title);
  const allowed = titled("allowed_once");
  const declined = titled("declined");
  if (allowed.length) line += ` · allowed for this conversion: ${allowed.join(", ")}`;
  if (declined.length) line += ` · left out at your answer: ${declined.join(", ")}`;
  return line;
}

export function footerCount(view: GenerationView): string {
  const n = view.sections.length;
  if (n === 0) return "Nothing to change";
  const included = view.sections.filter(countsTowardsApproval).length;
  return `${included} of ${n} ${n === 1 ? "section" : "sections"} will be ${view.updates ? "applied" : "written"}`;
}

export const canApprove = (view: GenerationView, approving: boolean) =>
  view.status === "review" && !approving && view.sections.some(countsTowardsApproval);

export function operationBadge(s: DraftSection): string {
  if (s.op === "replace") return `Updates “${s.target_title ?? "a note"}”`;
  if (s.target_note_id !== null) return `New note, beside your “${s.target_title ?? "note"}”`;
  return "New note";
}

export const kUpdateBannerLead = (title: string) => `Proposed changes to “${title}” — nothing changed yet.`;
export const kUpdateBannerRest =
  " Each section either replaces a note (as a new version: the earlier one stays in its history) or adds one. Read them, edit or leave out what you like, then approve them as a whole. Notes you wrote are never replaced; a note you edited is replaced only if you include its section. Nothing in the contexts is changed.";
export const kDraftBannerLead = "Draft — not saved yet.";
export const draftBannerRest = (contextTitle: string) =>
  ` Read the whole notebook; edit or leave out sections if you like; then approve it as a whole. Approving creates a new notebook. Nothing in “${contextTitle}” or in any existing notebook is changed.`;
export const proposalBannerLead = (by: string) => `Proposed by ${by}`;
export const kProposalBannerRest =
  ", an AI app you allowed to propose notes over MCP. It wrote this itself from what it could read; check the sources of each section. Nothing is written until you approve.";

export const discardQuestion = (updates: boolean) =>
  (updates ? "Discard? The notebook is not changed." : "Discard? No notebook is created.") + " The record of what was sent is kept.";

export const kAcceptedText = "Accepted: this change replaces the note you edited (your text stays in its history).";
export const kReviewingText = "Your note now (−) and what would replace it (+). Accept only if this is what you want.";
export const kProtectedText = "This replaces a note you edited. It is left out unless you look at the change and accept it.";
export const kStaleBadge = "the note changed since: will not be applied";
