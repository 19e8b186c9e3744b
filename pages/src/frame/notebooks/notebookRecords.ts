// Notebooks and notes as the program's commands answer them, and the page's copies of them.

export interface StoredNote {
  id: string;
  exploration_id: string;
  parent_id: string | null;
  title: string;
  body: string;
  position: number;
  created_at: number;
  updated_at: number;
  rev: number;
}

export interface LinkedThought {
  id: string;
  context_id: string;
  context_title: string;
  context_archived: boolean;
  context_deleted: boolean;
  kind: string;
  body: string;
  created_at: number;
  deleted: boolean;
  linked_at: number;
}

export interface NotebookDetail {
  id: string;
  title: string;
  rev: number;
  created_at: number;
  deleted: boolean;
  thoughts: LinkedThought[];
  notes: StoredNote[];
}

/** A note as the page edits it: the typed text beside what is known to be stored. */
export interface NoteDraft {
  id: string;
  parent_id: string | null;
  position: number;
  title: string;
  body: string;
  /** The rev the next save expects. */
  rev: number;
  savedTitle: string;
  savedBody: string;
  saving: boolean;
  /** The last save was an autosave: a settling save is still due. */
  unsettled: boolean;
  /** A save met a change made elsewhere; nothing is saved until the user chooses. */
  conflict: boolean;
}

export type NotebookStatus = "loading" | "ready" | "gone";

export interface NotebookState {
  status: NotebookStatus;
  deleted: boolean;
  title: string;
  rev: number;
  titleDraft: string | null;
  thoughts: LinkedThought[];
  notes: NoteDraft[];
}

export function newNotebookState(): NotebookState {
  return { status: "loading", deleted: false, title: "", rev: 0, titleDraft: null, thoughts: [], notes: [] };
}

export function draftFromNote(note: StoredNote): NoteDraft {
  return {
    id: note.id,
    parent_id: note.parent_id,
    position: note.position,
    title: note.title,
    body: note.body,
    rev: note.rev,
    savedTitle: note.title,
    savedBody: note.body,
    saving: false,
    unsettled: false,
    conflict: false,
  };
}

export function isDirty(note: NoteDraft): boolean {
  return note.title !== note.savedTitle || note.body !== note.savedBody;
}

export function hasPendingTitle(state: NotebookState): boolean {
  return state.titleDraft !== null && state.titleDraft !== state.title;
}

/** The stored notes in their order, each keeping what the user typed and has not saved. */
export function mergeNoteDrafts(local: readonly NoteDraft[], stored: readonly StoredNote[]): NoteDraft[] {
  const byId = new Map(local.map((n) => [n.id, n]));
  return stored.map((note) => {
    const mine = byId.get(note.id);
    if (!mine) return draftFromNote(note);
    const placed = { parent_id: note.parent_id, position: note.position };
    if (mine.saving) return { ...mine, ...placed };
    const unchanged = note.title === mine.savedTitle && note.body === mine.savedBody;
    // A dirty copy that keeps an old rev meets a conflict at its next save, as it should.
    if (isDirty(mine)) return { ...mine, ...placed, rev: unchanged ? note.rev : mine.rev };
    if (mine.rev === note.rev || unchanged) return { ...mine, ...placed, rev: note.rev };
    return { ...draftFromNote(note), unsettled: mine.unsettled };
  });
}
