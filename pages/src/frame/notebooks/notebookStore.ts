// The main window's copies of the notebooks open in panels. Notes save while the user types
// (600 ms after the last change) and settle when the editor lets go; a save that meets a
// change made elsewhere never overwrites it but marks the note for the user to decide.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { ChangeEvent } from "../changes/changeTypes";
import { PageCommandError } from "../commands/pageCommandError";
import { errorText, type Toaster } from "../ui/toast";
import {
  draftFromNote,
  hasPendingTitle,
  isDirty,
  mergeNoteDrafts,
  newNotebookState,
  type NoteDraft,
  type NotebookDetail,
  type NotebookState,
  type StoredNote,
} from "./notebookRecords";
import type { MoveTarget } from "./noteList";

export const kNoteConflictText = "a note was changed elsewhere: choose which version to keep";
export const kRenamedElsewhere = "This notebook was renamed elsewhere. Its newer name is shown.";
export const kAutosaveMs = 600;
export const kReloadGatherMs = 40;
// A note whose rev keeps moving under it is saved again only this often before it counts as a conflict.
const kRevRetries = 5;

type Id = string;

/** The commands of the notebook group the store writes through. */
export interface NotebookCommands {
  get(id: Id): Promise<unknown>;
  rename(id: Id, title: string, expectedRev?: number | null): Promise<unknown>;
  note(id: Id): Promise<unknown>;
  addNote(explorationId: Id, parentId: Id | null, title: string): Promise<unknown>;
  moveNote(id: Id, parentId: Id | null, index: number): Promise<unknown>;
  saveNote(id: Id, patch: unknown, settle: boolean): Promise<unknown>;
  removeNote(id: Id): Promise<unknown>;
  link(id: Id, thoughtId: Id): Promise<unknown>;
  unlink(id: Id, thoughtId: Id): Promise<unknown>;
}

export type ChangeSource = (listener: (events: ChangeEvent[], overflow: boolean) => void) => () => void;

export interface NotebookStoreDeps {
  commands: NotebookCommands;
  toast: Toaster;
  onChanges: ChangeSource;
}

export interface NotebooksState {
  notebooks: Record<Id, NotebookState>;
}

export type NotebookPatch = Partial<Pick<NoteDraft, "title" | "body">>;

const isConflict = (error: unknown) => error instanceof PageCommandError && error.code === "conflict";
const isNotFound = (error: unknown) => error instanceof PageCommandError && error.code === "not_found";

export function createNotebookStore(deps: NotebookStoreDeps) {
  const { commands, toast } = deps;
  const store: StoreApi<NotebooksState> = createStore<NotebooksState>()(() => ({ notebooks: {} }));
  const users = new Map<Id, number>();
  const reloads = new Map<Id, Promise<void>>();
  const reloadAgain = new Set<Id>();
  const delayed = new Map<string, ReturnType<typeof setTimeout>>();
  const chains = new Map<string, Promise<unknown>>();
  const pendingReloads = new Set<Id>();
  let reloadTimer: ReturnType<typeof setTimeout> | null = null;
  let unsubscribe: (() => void) | null = null;

  const stateOf = (nb: Id): NotebookState | undefined => store.getState().notebooks[nb];
  const noteOf = (nb: Id, id: Id): NoteDraft | undefined => stateOf(nb)?.notes.find((n) => n.id === id);

  function setNotebook(nb: Id, change: (state: NotebookState) => NotebookState): void {
    const current = stateOf(nb);
    if (!current) return;
    const next = change(current);
    if (next !== current) store.setState(({ notebooks }) => ({ notebooks: { ...notebooks, [nb]: next } }));
  }

  function setNote(nb: Id, id: Id, change: (note: NoteDraft) => NoteDraft): void {
    setNotebook(nb, (state) => {
      const at = state.notes.findIndex((n) => n.id === id);
      if (at < 0) return state;
      const notes = state.notes.slice();
      notes[at] = change(notes[at]);
      return { ...state, notes };
    });
  }

  function cancelDelayed(key: string): void {
    const timer = delayed.get(key);
    if (timer !== undefined) clearTimeout(timer);
    delayed.delete(key);
  }

  function delay(key: string, run: () => void): void {
    cancelDelayed(key);
    delayed.set(
      key,
      setTimeout(() => {
        delayed.delete(key);
        run();
      }, kAutosaveMs),
    );
  }

  /** Runs `work` after the key's earlier work, whatever became of it; an explicit save replaces a delayed one. */
  function runInOrder<T>(key: string, work: () => Promise<T>): Promise<T> {
    cancelDelayed(key);
    const previous = chains.get(key) ?? Promise.resolve();
    const next = previous.catch(() => undefined).then(work);
    chains.set(key, next);
    void next
      .catch(() => undefined)
      .then(() => {
        if (chains.get(key) === next) chains.delete(key);
      });
    return next;
  }

  function fail(error: unknown): string {
    const text = errorText(error);
    toast.error(text);
    return text;
  }

  // ---- loading ----

  async function loadOnce(nb: Id): Promise<void> {
    try {
      const detail = (await commands.get(nb)) as NotebookDetail;
      setNotebook(nb, (state) => ({
        ...state,
        status: "ready",
        deleted: detail.deleted,
        title: detail.title,
        rev: detail.rev,
        thoughts: detail.thoughts ?? [],
        notes: mergeNoteDrafts(state.notes, detail.notes ?? []),
      }));
    } catch (error) {
      if (isNotFound(error)) setNotebook(nb, (state) => ({ ...state, status: "gone" }));
      else fail(error);
    }
  }

  function reloadNotebook(nb: Id): Promise<void> {
    const running = reloads.get(nb);
    if (running) {
      reloadAgain.add(nb);
      return running;
    }
    const run = (async () => {
      try {
        do {
          reloadAgain.delete(nb);
          await loadOnce(nb);
        } while (reloadAgain.has(nb));
      } finally {
        reloads.delete(nb);
      }
    })();
    reloads.set(nb, run);
    return run;
  }

  /** The notebooks a batch of changes touches. */
  function notebooksToReload(events: readonly ChangeEvent[], overflow: boolean): Set<Id> {
    const held = Object.entries(store.getState().notebooks);
    const all = new Set(held.map(([id]) => id));
    if (overflow) return all;
    const found = new Set<Id>();
    for (const event of events) {
      switch (event.entity) {
        case "exploration":
          if (event.id === null) return all;
          if (all.has(event.id)) found.add(event.id);
          break;
        case "exploration_note":
        case "exploration_link":
          if (event.id === null) return all;
          if (event.parent_id !== null && all.has(event.parent_id)) found.add(event.parent_id);
          break;
        case "entry":
        case "context": {
          if (event.id === null) return all;
          const field = event.entity === "entry" ? "id" : "context_id";
          for (const [id, state] of held) if (state.thoughts.some((t) => t[field] === event.id)) found.add(id);
          break;
        }
      }
    }
    return found;
  }

  function followChanges(events: ChangeEvent[], overflow: boolean): void {
    const ids = notebooksToReload(events, overflow);
    if (ids.size === 0) return;
    for (const id of ids) pendingReloads.add(id);
    if (reloadTimer !== null) return;
    reloadTimer = setTimeout(() => {
      reloadTimer = null;
      const due = [...pendingReloads];
      pendingReloads.clear();
      for (const id of due) if (stateOf(id)) void reloadNotebook(id);
    }, kReloadGatherMs);
  }

  function retainNotebook(nb: Id): () => void {
    const count = (users.get(nb) ?? 0) + 1;
    users.set(nb, count);
    unsubscribe ??= deps.onChanges(followChanges);
    if (!stateOf(nb)) {
      store.setState(({ notebooks }) => ({ notebooks: { ...notebooks, [nb]: newNotebookState() } }));
      void reloadNotebook(nb);
    } else if (count === 1) {
      void reloadNotebook(nb);
    }
    let released = false;
    return () => {
      if (released) return;
      released = true;
      const left = (users.get(nb) ?? 1) - 1;
      if (left > 0) {
        users.set(nb, left);
        return;
      }
      users.delete(nb);
      void flushNotebook(nb).then(() => {
        if (users.has(nb)) return;
        const state = stateOf(nb);
        if (!state) return;
        if (hasPendingTitle(state) || state.notes.some((n) => isDirty(n) || n.saving)) return;
        store.setState(({ notebooks }) => {
          const { [nb]: _dropped, ...rest } = notebooks;
          return { notebooks: rest };
        });
      });
    };
  }

  // ---- notes ----

  function editNoteDraft(nb: Id, id: Id, fields: NotebookPatch): void {
    if (!noteOf(nb, id)) return;
    setNote(nb, id, (note) => ({ ...note, ...fields }));
    delay(id, () => void saveNoteDraft(nb, id, false));
  }

  async function saveOnce(nb: Id, id: Id, settle: boolean): Promise<string | null> {
    let revRetries = 0;
    for (;;) {
      const draft = noteOf(nb, id);
      if (!draft) return null;
      if (draft.conflict) return kNoteConflictText;
      const dirty = isDirty(draft);
      if (!dirty && !(settle && draft.unsettled)) return null;
      const sent = { title: draft.title, body: draft.body, rev: draft.rev };
      const patch = dirty ? { title: sent.title, body: sent.body, expected_rev: sent.rev } : { expected_rev: sent.rev };
      setNote(nb, id, (note) => ({ ...note, saving: true }));
      let reply: StoredNote;
      try {
        reply = (await commands.saveNote(id, patch, settle)) as StoredNote;
      } catch (error) {
        if (!isConflict(error)) {
          setNote(nb, id, (note) => ({ ...note, saving: false }));
          return fail(error);
        }
        let stored: StoredNote;
        try {
          stored = (await commands.note(id)) as StoredNote;
        } catch (readError) {
          setNote(nb, id, (note) => ({ ...note, saving: false }));
          return fail(readError);
        }
        const local = noteOf(nb, id);
        const onlyRev =
          local !== undefined &&
          stored.rev !== sent.rev &&
          stored.title === local.savedTitle &&
          stored.body === local.savedBody;
        if (onlyRev && revRetries < kRevRetries) {
          revRetries += 1;
          setNote(nb, id, (note) => ({ ...note, rev: stored.rev, saving: false }));
          continue;
        }
        setNote(nb, id, (note) => ({ ...note, saving: false, conflict: true }));
        return kNoteConflictText;
      }
      setNote(nb, id, (note) => ({
        ...note,
        saving: false,
        rev: reply.rev,
        savedTitle: sent.title,
        savedBody: sent.body,
        unsettled: !settle,
      }));
      const after = noteOf(nb, id);
      if (!(settle && after !== undefined && isDirty(after))) return null;
    }
  }

  function saveNoteDraft(nb: Id, id: Id, settle: boolean): Promise<string | null> {
    return runInOrder(id, () => saveOnce(nb, id, settle));
  }

  async function keepMyNote(nb: Id, id: Id): Promise<string | null> {
    let stored: StoredNote;
    try {
      stored = (await commands.note(id)) as StoredNote;
    } catch (error) {
      return fail(error);
    }
    // What is stored now is what the save must write over.
    setNote(nb, id, (note) => ({
      ...note,
      conflict: false,
      rev: stored.rev,
      savedTitle: stored.title,
      savedBody: stored.body,
    }));
    return saveNoteDraft(nb, id, true);
  }

  async function takeTheirNote(nb: Id, id: Id): Promise<string | null> {
    try {
      const stored = (await commands.note(id)) as StoredNote;
      cancelDelayed(id);
      setNote(nb, id, () => draftFromNote(stored));
      return null;
    } catch (error) {
      return fail(error);
    }
  }

  async function addNoteDraft(nb: Id, parent: Id | null): Promise<Id | null> {
    try {
      const note = (await commands.addNote(nb, parent, "")) as StoredNote;
      setNotebook(nb, (state) =>
        state.notes.some((n) => n.id === note.id) ? state : { ...state, notes: [...state.notes, draftFromNote(note)] },
      );
      return note.id;
    } catch (error) {
      fail(error);
      return null;
    }
  }

  async function removeNoteDraft(nb: Id, id: Id): Promise<boolean> {
    if ((await saveNoteDraft(nb, id, true)) !== null) return false;
    try {
      await commands.removeNote(id);
    } catch (error) {
      fail(error);
      return false;
    }
    cancelDelayed(id);
    setNotebook(nb, (state) => ({ ...state, notes: state.notes.filter((n) => n.id !== id) }));
    await reloadNotebook(nb);
    return true;
  }

  async function moveNoteDraft(nb: Id, id: Id, target: MoveTarget): Promise<boolean> {
    for (const note of stateOf(nb)?.notes.filter(isDirty) ?? []) await saveNoteDraft(nb, note.id, false);
    try {
      const notes = (await commands.moveNote(id, target.parent, target.index)) as StoredNote[];
      setNotebook(nb, (state) => ({ ...state, notes: mergeNoteDrafts(state.notes, notes) }));
      return true;
    } catch (error) {
      fail(error);
      await reloadNotebook(nb);
      return false;
    }
  }

  // ---- the notebook itself ----

  function editNotebookTitle(nb: Id, typed: string): void {
    const text = typed.replace(/\r\n|\r|\n/g, " ");
    setNotebook(nb, (state) => ({ ...state, titleDraft: text }));
    const key = `title:${nb}`;
    if (text.trim() === "") cancelDelayed(key);
    else delay(key, () => void saveNotebookTitle(nb, false));
  }

  async function renameOnce(nb: Id, final: boolean): Promise<string | null> {
    const state = stateOf(nb);
    if (!state || state.titleDraft === null) return null;
    const typed = state.titleDraft;
    const finish = () => {
      if (final) setNotebook(nb, (s) => (s.titleDraft === typed ? { ...s, titleDraft: null } : s));
    };
    // A blank title is never sent: leaving the field shows the stored name again.
    if (typed.trim() === "" || typed === state.title) {
      finish();
      return null;
    }
    const apply = (detail: NotebookDetail) => {
      setNotebook(nb, (s) => ({ ...s, title: detail.title, rev: detail.rev }));
      finish();
    };
    try {
      apply((await commands.rename(nb, typed, state.rev)) as NotebookDetail);
      return null;
    } catch (error) {
      if (!isConflict(error)) return fail(error);
    }
    const before = { title: state.title, rev: state.rev };
    await reloadNotebook(nb);
    const now = stateOf(nb);
    if (now && now.title === before.title && now.rev !== before.rev) {
      try {
        apply((await commands.rename(nb, typed, now.rev)) as NotebookDetail);
        return null;
      } catch {
        // Told below, as a rename made elsewhere.
      }
    }
    setNotebook(nb, (s) => ({ ...s, titleDraft: null }));
    toast.info(kRenamedElsewhere);
    return null;
  }

  function saveNotebookTitle(nb: Id, final: boolean): Promise<string | null> {
    return runInOrder(`title:${nb}`, () => renameOnce(nb, final));
  }

  async function flushNotebook(nb: Id): Promise<string | null> {
    const state = stateOf(nb);
    if (!state) return null;
    const saves = state.notes.filter((n) => isDirty(n) || n.unsettled).map((n) => saveNoteDraft(nb, n.id, true));
    if (state.titleDraft !== null) saves.push(saveNotebookTitle(nb, true));
    const outcomes = await Promise.all(saves);
    return outcomes.find((o) => o !== null) ?? null;
  }

  async function flushAllNotebooks(): Promise<string | null> {
    const outcomes = await Promise.all(Object.keys(store.getState().notebooks).map(flushNotebook));
    return outcomes.find((o) => o !== null) ?? null;
  }

  async function linkThoughtToNotebook(nb: Id, thought: Id): Promise<boolean> {
    try {
      await commands.link(nb, thought);
    } catch (error) {
      fail(error);
      return false;
    }
    if (stateOf(nb)) await reloadNotebook(nb);
    return true;
  }

  async function unlinkThoughtFromNotebook(nb: Id, thought: Id): Promise<boolean> {
    try {
      await commands.unlink(nb, thought);
    } catch (error) {
      fail(error);
      return false;
    }
    if (stateOf(nb)) await reloadNotebook(nb);
    return true;
  }

  return {
    store,
    retainNotebook,
    reloadNotebook,
    notebooksToReload,
    editNoteDraft,
    saveNoteDraft,
    editNotebookTitle,
    saveNotebookTitle,
    flushNotebook,
    flushAllNotebooks,
    keepMyNote,
    takeTheirNote,
    addNoteDraft,
    removeNoteDraft,
    moveNoteDraft,
    linkThoughtToNotebook,
    unlinkThoughtFromNotebook,
  };
}

export type NotebookStore = ReturnType<typeof createNotebookStore>;
