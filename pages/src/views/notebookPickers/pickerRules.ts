// What the notebook picker and the link-thought dialog list, and the texts around the lists.
import { relativeTime } from "../../frame/shared/format";
import { cutText, noteCountLabel, notebookTitleOrUntitled, thoughtCountLabel } from "./notebookLabels";

export interface NotebookListItem {
  id: string;
  title: string;
  notes: number;
  thoughts: number;
  updated_at: number;
  linked: boolean;
  in_knowledge: boolean;
}

export interface PickerRow {
  key: string;
  /** The notebook chosen, or null for the new-notebook row. */
  notebook: NotebookListItem | null;
  label: string;
  secondary: string;
  done: boolean;
}

export const pickerTitle = (withThought: boolean) => (withThought ? "Add to notebook" : "Open a notebook");

export const pickerDescription = (label: string) => cutText(label, 70);

export function pickerRows(results: readonly NotebookListItem[] | undefined, withThought: boolean, now = Date.now()): PickerRow[] {
  const first: PickerRow = {
    key: "new",
    notebook: null,
    label: withThought ? "New notebook from this thought" : "New notebook",
    secondary: "",
    done: false,
  };
  return [
    first,
    ...(results ?? []).map((n) => ({
      key: n.id,
      notebook: n,
      label: notebookTitleOrUntitled(n.title),
      secondary: n.linked
        ? "Already linked"
        : `${noteCountLabel(n.notes)} · ${thoughtCountLabel(n.thoughts)} · ${relativeTime(n.updated_at, now)}`,
      done: n.linked,
    })),
  ];
}

export function pickerEmptyText(results: readonly NotebookListItem[] | undefined, query: string): string | null {
  if (!results || results.length > 0) return null;
  return query.trim() === "" ? "No notebooks yet." : "No notebook found.";
}

export const addedToNotebookNotice = (title: string) =>
  `Added to “${notebookTitleOrUntitled(title)}”. The thought stays where it is.`;

/** A thought hit of the global search, as the link dialog reads it. */
export interface ThoughtHit {
  id: string;
  title: string;
  kind: string | null;
  context_title: string | null;
}

export interface LinkRow {
  key: string;
  hit: ThoughtHit;
  label: string;
  secondary: string;
  done: boolean;
}

export const kLinkMinChars = 2;
export const kTypeMoreText = "Type at least two characters. Contexts in the Archive are not searched.";

export const linkDescription = (title: string) =>
  `To “${notebookTitleOrUntitled(title)}”. The thought stays where it is; nothing is copied or moved.`;

/** The query the link dialog searches for, or null while it is too short to search. */
export function linkQuery(query: string): string | null {
  const trimmed = query.trim();
  return [...trimmed].length < kLinkMinChars ? null : trimmed;
}

export function linkRows(hits: readonly ThoughtHit[] | undefined, linked: ReadonlySet<string>): LinkRow[] {
  return (hits ?? []).map((hit) => {
    const done = linked.has(hit.id);
    return {
      key: hit.id,
      hit,
      label: hit.title,
      secondary: done ? "Linked" : `${hit.kind || "thought"} · ${hit.context_title ?? ""}`,
      done,
    };
  });
}

export function linkEmptyText(query: string, hits: readonly ThoughtHit[] | undefined): string | null {
  if (linkQuery(query) === null) return kTypeMoreText;
  return hits && hits.length === 0 ? "Nothing found." : null;
}
