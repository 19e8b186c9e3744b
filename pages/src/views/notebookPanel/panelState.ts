// What a notebook panel keeps in the workspace: the selected note, the mode, the folded notes,
// whether the linked thoughts are open, and the scroll offsets per note and mode.
import { firstLine, kUntitledNotebook } from "../../frame/notebooks/noteList";
import type { PanelInstance, PanelState } from "../../frame/workspace/workspace";

export type NoteMode = "write" | "read";

export interface NotebookPanelState {
  note: string | null;
  mode: NoteMode;
  closed: string[];
  linked: boolean;
}

export function readPanelState(state: PanelState): NotebookPanelState {
  return {
    note: typeof state.note === "string" ? state.note : null,
    mode: state.mode === "read" ? "read" : "write",
    closed: Array.isArray(state.closed) ? state.closed.filter((id): id is string => typeof id === "string") : [],
    linked: state.linked === true,
  };
}

export const scrollKey = (noteId: string, mode: NoteMode) => `${noteId}:${mode}`;

// Scroll offsets live here between workspace saves; the panel type's snapshot hands them over.
const scrolls = new Map<string, Record<string, number>>();

export function panelScrolls(panelId: string): Record<string, number> | undefined {
  return scrolls.get(panelId);
}

export function rememberScroll(panelId: string, key: string, offset: number): void {
  const kept = scrolls.get(panelId) ?? {};
  kept[key] = Math.round(offset);
  scrolls.set(panelId, kept);
}

export function restoreScrolls(panelId: string, saved: unknown): void {
  if (typeof saved !== "object" || saved === null || Array.isArray(saved)) return;
  const kept: Record<string, number> = {};
  for (const [key, value] of Object.entries(saved)) if (typeof value === "number" && Number.isFinite(value)) kept[key] = value;
  scrolls.set(panelId, kept);
}

export function notebookOfPanel(panel: PanelInstance): string | null {
  return panel.subject?.kind === "exploration" ? panel.subject.id : null;
}

/** The title a notebook shows: the typed draft or the stored name, its first line, never blank. */
export function shownNotebookTitle(title: string, titleDraft: string | null, limit = 80): string {
  return firstLine(titleDraft ?? title, limit) || kUntitledNotebook;
}
