// The capture bar's rules that need no page: where a capture goes, what is
// sent for it, and the rows of switch mode and of the destination picker.
import { orderContexts } from "../../frame/ui/contextPickers";
import { markPrefixes, type ThoughtMark } from "../../frame/ui/marks";
import { rankByTitle } from "./titleRank";

export type BarMode = "capture" | "switch" | "new" | "checkpoint";

export interface ContextRef {
  id: string;
  title: string;
}

/** What the bar reads of a `context_list` item. */
export interface BarContext extends ContextRef {
  finished?: unknown;
  last_checkpoint_note?: string | null;
  last_active_at?: number;
}

export interface SearchHit {
  /** The thought found. */
  id?: string | null;
  context_id: string;
  context_title?: string | null;
  snippet: string;
}

export const kSwitchContextRows = 7;
export const kSwitchNoteRows = 3;
export const kPickerRows = 8;

export function barMode(value: unknown): BarMode {
  return value === "switch" || value === "new" || value === "checkpoint" ? value : "capture";
}

const isFinished = (c: BarContext) => Boolean(c.finished);

/** The context of the main window's composer when it is listed, else the active context. */
export function defaultDestination(
  contexts: readonly BarContext[],
  composerId: string | null,
  active: ContextRef | null,
): ContextRef | null {
  const composer = composerId ? contexts.find((c) => c.id === composerId) : undefined;
  if (composer) return { id: composer.id, title: composer.title };
  return active;
}

/**
 * The chosen destination checked against a fresh context list: gone from it,
 * the choice is dropped (null); renamed, it takes the new title. An empty list
 * tells nothing (it may have failed), so the choice stays.
 */
export function reconcileChoice(chosen: ContextRef | null, contexts: readonly BarContext[]): ContextRef | null {
  if (!chosen || contexts.length === 0) return chosen;
  const found = contexts.find((c) => c.id === chosen.id);
  if (!found) return null;
  return found.title === chosen.title ? chosen : { id: found.id, title: found.title };
}

/** Where a capture goes that is not sent to the Inbox: the chosen destination, else the default one. */
export function shownDestination(
  chosen: ContextRef | null,
  contexts: readonly BarContext[],
  composerId: string | null,
  active: ContextRef | null,
): ContextRef | null {
  return reconcileChoice(chosen, contexts) ?? defaultDestination(contexts, composerId, active);
}

export interface StoredRecording {
  sha256: string;
  mime: string;
  ms: number;
}

export interface SaveInput {
  text: string;
  mark: ThoughtMark | null;
  recording: StoredRecording | null;
  destination: ContextRef | null;
  activeId: string | null;
}

export type SaveRequest =
  | { command: "entry_add"; input: { context_id: string; kind: string; body: string }; where: string }
  | { command: "capture_create"; input: Record<string, unknown>; where: string };

export const kInboxWhere = "Inbox";
export const kUnfiledVoiceWhere = "Inbox (add its text to file it)";

/** The command that stores a capture, with its arguments, and the name the saved line gives its place. */
export function saveRequest({ text, mark, recording, destination, activeId }: SaveInput): SaveRequest {
  const kind = mark ?? "thought";
  if (recording) {
    const audio = { audio_sha256: recording.sha256, audio_mime: recording.mime, audio_ms: Math.round(recording.ms) };
    const base = { text, source: "hotkey", ...audio };
    if (destination && text.trim()) {
      const input: Record<string, unknown> = { ...base, context_id: destination.id, kind };
      if (activeId) input.during_context_id = activeId;
      return { command: "capture_create", input, where: destination.title };
    }
    return { command: "capture_create", input: base, where: destination ? kUnfiledVoiceWhere : kInboxWhere };
  }
  if (destination)
    return { command: "entry_add", input: { context_id: destination.id, kind, body: text }, where: destination.title };
  return { command: "capture_create", input: { text: (mark ? markPrefixes[mark] : "") + text, source: "hotkey" }, where: kInboxWhere };
}

export const kVoiceNoteSnippet = "Voice note";

/** The saved line's quote: the first line of the trimmed text, at most 60 characters. */
export function savedSnippet(text: string): string {
  const first = (text.trim().split(/\r?\n/)[0] ?? "").trim();
  if (!first) return kVoiceNoteSnippet;
  const chars = Array.from(first);
  return chars.length > 60 ? `${chars.slice(0, 60).join("")}…` : first;
}

/** Minutes and two-digit seconds of the rounded number of seconds. */
export function durationText(ms: number): string {
  const seconds = Math.max(0, Math.round(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

/** The text put back after a failed save, joined to what was typed meanwhile. */
export function restoredText(old: string, typedMeanwhile: string): string {
  return typedMeanwhile ? `${old}\n${typedMeanwhile}` : old;
}

export type SwitchRow =
  | { kind: "context"; context: BarContext }
  | { kind: "note"; contextId: string; contextTitle: string; snippet: string; entryId?: string }
  | { kind: "new"; title: string };

/** Switch mode's rows: matching contexts, notes of other contexts, and a row to create one. */
export function switchRows(
  contexts: readonly BarContext[],
  text: string,
  activeId: string | null,
  hits: readonly SearchHit[],
): SwitchRow[] {
  const ranked = rankByTitle(contexts, text, (c) => c.title);
  // A stable sort: within each group the ranks keep their order.
  ranked.sort((a, b) => Number(isFinished(a)) - Number(isFinished(b)));
  const active = activeId ? ranked.findIndex((c) => c.id === activeId) : -1;
  if (active >= 0) ranked.push(...ranked.splice(active, 1));
  const shown = ranked.slice(0, kSwitchContextRows);
  const rows: SwitchRow[] = shown.map((context) => ({ kind: "context", context }));
  const shownIds = new Set(shown.map((c) => c.id));
  let notes = 0;
  for (const hit of hits) {
    if (notes >= kSwitchNoteRows) break;
    if (shownIds.has(hit.context_id)) continue;
    rows.push({
      kind: "note",
      contextId: hit.context_id,
      contextTitle: hit.context_title || "a context",
      snippet: hit.snippet,
      ...(typeof hit.id === "string" ? { entryId: hit.id } : {}),
    });
    notes++;
  }
  const typed = text.trim();
  const lowered = typed.toLowerCase();
  if (typed && !contexts.some((c) => c.title.toLowerCase() === lowered)) rows.push({ kind: "new", title: typed });
  return rows;
}

export interface PickerRow {
  context: BarContext;
  note: "working in" | "open" | null;
}

/** The picker's rows: unfinished contexts, the active one first, then the open ones, then by match. */
export function destinationRows(
  contexts: readonly BarContext[],
  query: string,
  activeId: string | null,
  openIds: readonly string[],
): PickerRow[] {
  const ordered = orderContexts(
    contexts.filter((c) => !isFinished(c)),
    activeId,
    openIds,
  );
  return rankByTitle(ordered, query, (c) => c.title)
    .slice(0, kPickerRows)
    .map((context) => ({
      context,
      note: context.id === activeId ? "working in" : openIds.includes(context.id) ? "open" : null,
    }));
}

/** The picker's selected row when the pointer rests on none. */
export function pickerSelection(rows: readonly PickerRow[], query: string, shownId: string | null): number {
  if (query.trim()) return 0;
  const at = shownId ? rows.findIndex((r) => r.context.id === shownId) : -1;
  return at >= 0 ? at : 0;
}
