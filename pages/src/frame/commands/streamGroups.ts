// Thoughts, highlights, links, notebooks, the Inbox, Knowledge and search.
import { invokeCommand as call } from "./invokeCommand";

type Id = string;
type Limit = number | null;
// The thought that resolving a question may carry as its answer.
export type EntryAnswer = { kind: string; body: string };

export const entry = {
  add: (input: unknown) => call("entry_add", { input }),
  list: (contextId: Id) => call("entry_list", { context_id: contextId }),
  page: (query: unknown) => call("stream_page", { query }),
  threads: (ids: Id[]) => call("entry_threads", { ids }),
  listByKind: (kind?: string | null, entryState?: string | null, limit?: Limit) =>
    call("entry_list_by_kind", { kind: kind ?? null, entry_state: entryState ?? null, limit: limit ?? null }),
  listMarked: (limit?: Limit) => call("entry_list_marked", { limit: limit ?? null }),
  move: (id: Id, toContextId: Id) => call("entry_move", { id, to_context_id: toContextId }),
  restoreMoved: (id: Id) => call("entry_restore_moved", { id }),
  update: (id: Id, patch: unknown) => call("entry_update", { id, patch }),
  setState: (id: Id, entryState: string, answer?: EntryAnswer | null) =>
    call("entry_set_state", { id, entry_state: entryState, answer: answer ?? null }),
  answer: (questionId: Id, body: string) => call("entry_answer", { question_id: questionId, body }),
  setInProgress: (id: Id, inProgress: boolean) => call("entry_set_in_progress", { id, in_progress: inProgress }),
  setConsidered: (id: Id, considered: boolean) => call("entry_set_considered", { id, considered }),
  remove: (id: Id) => call("entry_delete", { id }),
};

export const highlight = {
  add: (entryId: Id, start: number, end: number, color: string) =>
    call("highlight_add", { entry_id: entryId, start, end, color }),
  remove: (ids: Id[]) => call("highlight_remove", { ids }),
};

export const link = {
  add: (input: unknown) => call("link_add", { input }),
  remove: (id: Id) => call("link_remove", { id }),
  listForContext: (contextId: Id) => call("link_list_for_context", { context_id: contextId }),
};

export const exploration = {
  create: (thoughtId?: Id | null) => call("exploration_create", { thought_id: thoughtId ?? null }),
  get: (id: Id) => call("exploration_get", { id }),
  list: (query?: string | null, thoughtId: Id | null = null) =>
    call("exploration_list", { query: query ?? null, thought_id: thoughtId }),
  rename: (id: Id, title: string, expectedRev?: number | null) =>
    call("exploration_rename", { id, title, expected_rev: expectedRev ?? null }),
  remove: (id: Id) => call("exploration_delete", { id }),
  forContext: (contextId: Id) => call("context_notebooks", { context_id: contextId }),
  setKnowledge: (id: Id, inKnowledge: boolean) => call("exploration_set_knowledge", { id, in_knowledge: inKnowledge }),
  link: (id: Id, thoughtId: Id) => call("exploration_link", { id, thought_id: thoughtId }),
  unlink: (id: Id, thoughtId: Id) => call("exploration_unlink", { id, thought_id: thoughtId }),
  note: (id: Id) => call("exploration_note_get", { id }),
  addNote: (explorationId: Id, parentId: Id | null, title: string) =>
    call("exploration_note_add", { exploration_id: explorationId, parent_id: parentId, title }),
  moveNote: (id: Id, parentId: Id | null, index: number) =>
    call("exploration_note_move", { id, parent_id: parentId, index }),
  saveNote: (id: Id, patch: unknown, settle: boolean) => call("exploration_note_save", { id, patch, settle }),
  removeNote: (id: Id) => call("exploration_note_delete", { id }),
  noteSources: (noteId: Id) => call("exploration_note_sources", { note_id: noteId }),
  sourceContexts: (notebookId: Id) => call("exploration_source_contexts", { notebook_id: notebookId }),
};

export const capture = {
  create: (input: unknown) => call("capture_create", { input }),
  list: (filter: unknown = {}) => call("capture_list", { filter }),
  inboxCount: () => call<number>("capture_inbox_count"),
  file: (captureId: Id, contextId: Id, kind?: string | null) =>
    call("capture_file", { capture_id: captureId, context_id: contextId, kind: kind ?? null }),
  startContext: (captureId: Id, title?: string | null, parentId?: Id | null) =>
    call("capture_start_context", { capture_id: captureId, title: title ?? null, parent_id: parentId ?? null }),
  update: (id: Id, patch: unknown) => call("capture_update", { id, patch }),
  updateMany: (ids: Id[], patch: unknown) => call("capture_update_many", { ids, patch }),
  edit: (id: Id, text: string, expected?: string | null) =>
    call("capture_edit", { id, text, expected: expected ?? null }),
  useWording: (id: Id, original: boolean) => call("capture_use_wording", { id, original }),
  move: (mv: unknown) => call("capture_move", { mv }),
  dismiss: (ids: Id[]) => call("capture_dismiss", { ids }),
  restore: (ids: Id[]) => call("capture_restore", { ids }),
  remove: (ids: Id[]) => call("capture_delete", { ids }),
  setTranscript: (id: Id, text: string, engine?: string | null) =>
    call("capture_set_transcript", { id, text, engine: engine ?? null }),
};

export const knowledge = {
  search: (query: string, limit?: Limit) => call("knowledge_search", { query, limit: limit ?? null }),
  state: () => call("knowledge_state"),
  rebuild: () => call("knowledge_index_rebuild"),
  downloadModel: () => call("knowledge_model_download"),
};

export const search = (query: string, limit?: Limit) => call("search", { query, limit: limit ?? null });
