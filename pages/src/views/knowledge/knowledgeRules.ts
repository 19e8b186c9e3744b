// What the Knowledge view says about the search model, the index and its hits.

export interface KnowledgeState {
  index: { model: string; ready: boolean; sections: number; indexed: number; pending: number };
  model: { state: string; downloaded: number; total: number; error: string | null };
}

export interface KnowledgeHit {
  notebook_id: string;
  notebook_title: string | null;
  note_id: string | null;
  note_title: string;
  excerpt: string;
  keyword: boolean;
  semantic: boolean;
  context_ids: string[];
  thoughts_total: number;
  updated_at: number;
}

export interface KnowledgeSearchReply {
  hits: KnowledgeHit[];
  semantic: boolean;
  pending: number;
}

export const kFailedSearchReply: KnowledgeSearchReply = { hits: [], semantic: false, pending: 0 };

export type NoticeKind = "downloading" | "failed" | "missing" | "indexing" | "ready";
export type NoticeButton = "download" | "retry" | "rebuild";

export interface KnowledgeNoticeLine {
  kind: NoticeKind;
  text: string;
  /** A sentence under the line: why the model could not be added. */
  detail: string | null;
  button: NoticeButton | null;
  tooltip: string | null;
}

export const kReadyTooltip = "Notes with no title and no text are not indexed.";
export const kRebuildTooltip =
  "Throw the search index away and make it again from your notebooks (nothing in them changes)";
export const kNoticeButtonText: Record<NoticeButton, string> = {
  download: "Add the search model",
  retry: "Try again",
  rebuild: "Rebuild",
};

export function downloadPercent(downloaded: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.min(100, Math.floor((downloaded / total) * 100));
}

export const megabytes = (total: number) => Math.round(total / 1_000_000);

export const kModelNotAdded = "The search model could not be added.";

/** An error text as a sentence of its own: a capital first letter and a full stop. */
export function asSentence(text: string): string {
  const trimmed = text.trim();
  if (trimmed === "") return trimmed;
  const first = trimmed[0].toLocaleUpperCase() + trimmed.slice(1);
  return /[.!?…]$/.test(first) ? first : `${first}.`;
}

const wordsOnlyText = (mb: number) =>
  `Searching by words only. Add the search model (a one-time ${mb} MB download) to find sections by meaning too.`;

/** The line under the search box: the first rule that applies to the state. */
export function knowledgeNotice({ index, model }: KnowledgeState): KnowledgeNoticeLine {
  const mb = megabytes(model.total);
  const line = (kind: NoticeKind, text: string, button: NoticeButton | null, tooltip: string | null = null) => ({
    kind,
    text,
    detail: null,
    button,
    tooltip,
  });
  if (model.state === "downloading")
    return line("downloading", `Adding the search model… ${downloadPercent(model.downloaded, model.total)}% of ${mb} MB`, null);
  // The search still works by words: that stays said, and the failure is told beneath it.
  if (model.state === "failed")
    return { ...line("failed", wordsOnlyText(mb), "retry"), detail: asSentence(model.error || kModelNotAdded) };
  if (model.state === "missing" || !index.ready) return line("missing", wordsOnlyText(mb), "download");
  if (index.pending > 0)
    return line("indexing", `Indexing your notebooks for search by meaning: ${index.indexed} of ${index.sections} sections`, null);
  if (index.sections === 0) return line("ready", "No sections with text in Knowledge to search yet.", null, kReadyTooltip);
  return line("ready", `${index.sections} ${index.sections === 1 ? "section" : "sections"} with text indexed`, "rebuild", kReadyTooltip);
}

/** The state is asked again every 1500 ms while the model comes down or the index catches up. */
export function knowledgePolling(state: KnowledgeState | null): boolean {
  if (!state) return false;
  return state.model.state === "downloading" || (state.index.ready && state.index.pending > 0);
}

export function matchWord(hit: Pick<KnowledgeHit, "keyword" | "semantic">): "both" | "meaning" | "words" {
  if (hit.keyword && hit.semantic) return "both";
  return hit.semantic ? "meaning" : "words";
}

export function hitTitle(hit: Pick<KnowledgeHit, "note_id" | "note_title" | "notebook_title">): string {
  if (hit.note_id !== null) return hit.note_title || "Untitled note";
  return hit.notebook_title || "Untitled notebook";
}

export const citedLabel = (n: number) => `· ${n} ${n === 1 ? "thought" : "thoughts"} cited`;

export const nothingFoundHeading = (text: string) => `Nothing found for “${text}” in your notebooks.`;

export const kHomeIntro =
  "Knowledge is an optional, searchable collection: only the notebooks you add here are searched. Every notebook stays attached to the contexts it comes from, and taking one out of Knowledge only stops it being searched — it is not deleted.";

/** The line about the listed notebooks that are not in Knowledge, or null when all are. */
export function notInKnowledgeText(n: number): string | null {
  if (n <= 0) return null;
  const one = n === 1;
  const count = one ? "1 notebook is" : `${n} notebooks are`;
  const stay = one ? "it stays" : "they stay";
  const their = one ? "its" : "their";
  const them = one ? "it" : "them";
  const come = one ? "it comes" : "they come";
  return `${count} not in Knowledge: ${stay} with ${their} contexts, and you can add ${them} from the Notebooks of the contexts ${come} from.`;
}

export const notebookNotesLine = (notes: number, thoughts: number) =>
  `${notes} ${notes === 1 ? "note" : "notes"}` +
  (thoughts > 0 ? ` · linked to ${thoughts} ${thoughts === 1 ? "thought" : "thoughts"}` : "");
