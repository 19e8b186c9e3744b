// The few words the notebook views share: note and thought counts, a text's first line.

export const kUntitledNotebook = "Untitled notebook";

export interface NotebookRefLike {
  id: string;
  title: string;
  notes: unknown;
}

const count = (n: unknown): number => (typeof n === "number" && Number.isFinite(n) ? n : 0);

export function noteCountLabel(n: unknown): string {
  const k = count(n);
  return k === 1 ? "1 note" : `${k} notes`;
}

export function thoughtCountLabel(n: unknown): string {
  const k = count(n);
  return k === 1 ? "1 thought" : `${k} thoughts`;
}

/** The one notebook's note count, else how many notebooks there are. */
export function notebookCountLabel(refs: readonly NotebookRefLike[]): string {
  return refs.length === 1 ? noteCountLabel(refs[0].notes) : `${refs.length} notebooks`;
}

/** The first line with text, trimmed and cut to `limit` characters ("…" after a cut); "" when none. */
export function firstLine(text: string, limit = 80): string {
  for (const raw of text.split("\n")) {
    const line = raw.trim();
    if (line === "") continue;
    const chars = [...line];
    return chars.length > limit ? chars.slice(0, limit).join("") + "…" : line;
  }
  return "";
}

/** A text cut to `limit` characters, with "…" after a cut. */
export function cutText(text: string, limit: number): string {
  const chars = [...text];
  return chars.length > limit ? chars.slice(0, limit).join("") + "…" : text;
}

export const notebookTitleOrUntitled = (title: string | null | undefined): string =>
  title && title.trim() !== "" ? title : kUntitledNotebook;
