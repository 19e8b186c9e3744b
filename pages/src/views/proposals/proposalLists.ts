// Words and choices over lists of proposals, shared by the bell, the contexts' lines and the panel.
import type { ProposalContext, ProposalListItem, ProposalToOpen } from "./proposalTypes";

export function isActiveProposal(item: Pick<ProposalListItem, "archived" | "status">): boolean {
  return !item.archived && item.status !== "applied" && item.status !== "discarded";
}

export interface SplitProposals<T> {
  active: T[];
  archived: T[];
  /** Either list holds something. */
  visible: boolean;
}

/** A discarded proposal that is not archived lands in neither list. */
export function splitProposals<T extends Pick<ProposalListItem, "archived" | "status">>(items: readonly T[]): SplitProposals<T> {
  const active = items.filter(isActiveProposal);
  const archived = items.filter((item) => item.archived);
  return { active, archived, visible: active.length > 0 || archived.length > 0 };
}

export function savedLabel(status: string): string | null {
  if (status === "applied") return "Saved as a notebook";
  if (status === "partly_applied") return "Saved as a notebook in part";
  return null;
}

export function proposalContextLabel(context: Pick<ProposalContext, "title" | "state">): string {
  const title = context.title === "" ? "a context that no longer exists" : context.title;
  return context.state ? `${title} (${context.state})` : title;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function proposalSummary(item: Pick<ProposalListItem, "client" | "updates" | "sections">): string {
  return `${item.client} · ${item.updates ? "changes to a notebook" : "a notebook"} · ${plural(item.sections, "note")}`;
}

/** A count as a badge shows it: "99+" above 99. */
export function countBadge(n: number): string {
  return n > 99 ? "99+" : String(n);
}

export function newCountLabel(n: number): string {
  return n === 0 ? "" : `${countBadge(n)} new`;
}

/** The context to show beside a proposal: the preferred one, the origin, the first live one, or none. */
export function pickProposalContext(
  item: Pick<ProposalListItem, "origin_context_id" | "contexts">,
  preferred?: string | null,
): string | null {
  const live = item.contexts.filter((c) => !c.state).map((c) => c.context_id);
  if (preferred && live.includes(preferred)) return preferred;
  if (live.includes(item.origin_context_id)) return item.origin_context_id;
  return live[0] ?? null;
}

/** The context `openProposal` shows, for an item with or without its contexts. */
export function contextToOpen(item: ProposalToOpen, preferred?: string | null): string | null {
  if (item.contexts) return pickProposalContext({ origin_context_id: item.origin_context_id, contexts: [...item.contexts] }, preferred);
  return preferred || item.origin_context_id || null;
}

// The bell.
export const kBellEntries = 12;
export const kNoNotices = "No new proposals. When an AI app you allowed sends one, it shows here and in the contexts it draws on.";

export function bellLabel(n: number): string {
  return n === 0 ? "Proposals from AI apps" : `${plural(n, "new proposal")} from AI apps`;
}

export function bellTooltip(n: number): string {
  return n === 0 ? "No new proposals from AI apps" : bellLabel(n);
}

export function moreNoticesLine(total: number): string | null {
  const more = total - kBellEntries;
  return more > 0 ? `and ${more} more: open them from their contexts` : null;
}

/** The bell entry's second line. */
export function noticeLine(item: ProposalListItem): string {
  const origin = item.origin_context_title === "" ? "a context" : item.origin_context_title;
  const others = Math.max(0, item.contexts.length - 1);
  return `${proposalSummary(item)} · from ${origin}${others > 0 ? ` and ${others} more` : ""}`;
}

/** A context line's second line: the summary, and the other contexts it draws on. */
export function contextLine(item: ProposalListItem, contextId: string): string {
  const summary = proposalSummary(item);
  if (item.contexts.length <= 1) return summary;
  const others = item.contexts
    .filter((c) => c.context_id !== contextId)
    .map((c) => (c.title === "" ? "a deleted context" : c.title));
  return `${summary} · also draws on ${others.join(", ")}`;
}
