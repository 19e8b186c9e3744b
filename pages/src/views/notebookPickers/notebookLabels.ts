// The few words the notebook pickers share beside the note list's: thought counts and a notebook's title.
import { kUntitledNotebook } from "../../frame/notebooks/noteList";

export { cutText, firstLine, kUntitledNotebook, noteCountLabel, notebookCountLabel } from "../../frame/notebooks/noteList";

export interface NotebookRefLike {
  id: string;
  title: string;
  notes: unknown;
}

const count = (n: unknown): number => (typeof n === "number" && Number.isFinite(n) ? n : 0);

export function thoughtCountLabel(n: unknown): string {
  const k = count(n);
  return k === 1 ? "1 thought" : `${k} thoughts`;
}

export const notebookTitleOrUntitled = (title: string | null | undefined): string =>
  title && title.trim() !== "" ? title : kUntitledNotebook;
