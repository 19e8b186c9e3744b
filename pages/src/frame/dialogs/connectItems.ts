// What the Connect dialog lists: recent contexts while the query is short, search hits after.
import { entityTypeLabel, finishLabel } from "../shared/vocabulary";

export const kConnectSearchDelayMs = 140;
export const kConnectSearchLimit = 6;
export const kConnectRecentContexts = 8;
export const kConnectMinQuery = 2;

export interface ConnectSubject {
  type: string;
  id: string;
  label: string;
}

export interface ConnectItem {
  type: "context" | "entry";
  id: string;
  label: string;
  sub: string;
}

/** "Note: " and the subject's label, cut after 60 characters. */
export function connectDescription(subject: ConnectSubject): string {
  const chars = [...(subject.label ?? "")];
  const label = chars.length > 60 ? chars.slice(0, 60).join("") + "…" : chars.join("");
  return `${entityTypeLabel(subject.type)}: ${label}`;
}

const finishText = (finished: unknown) => finishLabel(finished)?.label ?? "";
const text = (value: unknown) => (typeof value === "string" ? value : "");
const isSubject = (subject: ConnectSubject, type: string, id: string) => subject.type === type && subject.id === id;

/** The contexts offered before a search: in the store's order, never the subject, at most 8. */
export function recentContextItems(
  contexts: readonly { id: string; title?: unknown; finished?: unknown }[],
  subject: ConnectSubject,
): ConnectItem[] {
  const out: ConnectItem[] = [];
  for (const c of contexts) {
    if (out.length >= kConnectRecentContexts) break;
    if (isSubject(subject, "context", c.id)) continue;
    out.push({ type: "context", id: c.id, label: text(c.title), sub: finishText(c.finished) });
  }
  return out;
}

interface SearchHit {
  id?: unknown;
  title?: unknown;
  kind?: unknown;
  context_title?: unknown;
}

/** A `search` reply as items: its contexts first, then its thoughts, never the subject. */
export function searchItems(reply: unknown, subject: ConnectSubject): ConnectItem[] {
  const r = (reply ?? {}) as { contexts?: unknown; entries?: unknown };
  const hits = (list: unknown): SearchHit[] => (Array.isArray(list) ? (list as SearchHit[]) : []);
  const out: ConnectItem[] = [];
  for (const h of hits(r.contexts)) {
    const id = text(h.id);
    if (id && !isSubject(subject, "context", id)) out.push({ type: "context", id, label: text(h.title), sub: finishText(h.kind) });
  }
  for (const h of hits(r.entries)) {
    const id = text(h.id);
    if (id && !isSubject(subject, "entry", id))
      out.push({ type: "entry", id, label: text(h.title), sub: `${text(h.kind)} · ${text(h.context_title)}` });
  }
  return out;
}

/** The link a pick makes: the subject is always the source. */
export function connectInput(subject: ConnectSubject, item: ConnectItem, relation: string) {
  return { from_type: subject.type, from_id: subject.id, to_type: item.type, to_id: item.id, relation };
}
