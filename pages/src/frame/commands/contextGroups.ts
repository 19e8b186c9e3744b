// Contexts, folders, the Archive, checkpoints, the resume brief, references and stored files.
import { fetchCommandBytes, invokeCommand as call, invokeCommandBytes } from "./invokeCommand";

type Id = string;

export interface StoredBlob {
  sha256: string;
  size: number;
}

export const context = {
  create: (input: unknown) => call("context_create", { input }),
  get: (id: Id) => call("context_get", { id }),
  list: (filter: unknown = {}) => call("context_list", { filter }),
  head: (id: Id) => call("context_head", { id }),
  summaries: (ids: Id[]) => call("context_summaries", { ids }),
  autosave: (id: Id, patch: unknown, settle: boolean) => call("context_autosave", { id, patch, settle }),
  finish: (id: Id, input: unknown) => call("context_finish", { id, input }),
  reopen: (id: Id) => call("context_reopen", { id }),
  remove: (id: Id) => call("context_delete", { id }),
  setFolder: (id: Id, folderId?: Id | null) => call("context_set_folder", { id, folder_id: folderId ?? null }),
  archive: (id: Id) => call("context_archive", { id }),
  switch: (to: Id) => call("context_switch", { to }),
  createAndSwitch: (title: string) => call("context_create_and_switch", { title }),
};

export const folder = {
  list: () => call("folder_list"),
  create: (input: unknown) => call("folder_create", { input }),
  rename: (id: Id, name: string) => call("folder_rename", { id, name }),
  move: (id: Id, parentId?: Id | null) => call("folder_move", { id, parent_id: parentId ?? null }),
  remove: (id: Id) => call("folder_delete", { id }),
  archive: (id: Id) => call("folder_archive", { id }),
};

export const archive = {
  list: () => call("archive_list"),
  search: (query: string, limit?: number | null) => call("archive_search", { query, limit: limit ?? null }),
  restoreContext: (id: Id) => call("context_restore", { id }),
  restoreFolder: (id: Id) => call("folder_restore", { id }),
  deleteContext: (id: Id) => call("archive_delete_context", { id }),
  deleteFolder: (id: Id) => call("archive_delete_folder", { id }),
};

export const checkpoint = {
  create: (contextId: Id, kind: string, note: string | null) =>
    call("checkpoint_create", { context_id: contextId, kind, note }),
  list: (contextId: Id) => call("checkpoint_list", { context_id: contextId }),
  get: (id: Id) => call("checkpoint_get", { id }),
  restoreFields: (id: Id, fields: string[]) => call("checkpoint_restore_fields", { id, fields }),
};

export const resume = {
  brief: (contextId: Id) => call("resume_brief", { context_id: contextId }),
};

export const ref = {
  remove: (id: Id) => call("ref_delete", { id }),
  addAttachments: (contextId: Id, paths: string[]) => call("ref_add_attachments", { context_id: contextId, paths }),
  attachBlob: (contextId: Id, sha256: string, name: string) =>
    call("ref_attach_blob", { context_id: contextId, sha256, name }),
  thumbnail: (id: Id) => fetchCommandBytes("ref_thumbnail", { id }),
  open: (id: Id) => call("ref_open", { id }),
  openExternal: (url: string) => call("open_external", { url }),
};

export const blob = {
  // The bytes are the whole call: no argument object.
  put: (bytes: Uint8Array) => invokeCommandBytes<StoredBlob>("blob_put", bytes),
  get: (sha256: string) => fetchCommandBytes("blob_get", { sha256 }),
};
