// The dialogs a view can ask for, each with the fields its dialog is drawn from.
import type { DragSubject } from "../controls/dragTypes";

type Id = string;

/** An Inbox task as its view holds it; `capture` is the stored capture record. */
export interface CaptureTaskView {
  capture: {
    id: Id;
    text?: string | null;
    during_context_id?: Id | null;
    [field: string]: unknown;
  };
  [field: string]: unknown;
}

export interface DialogFieldsByType {
  finish: { contextId: Id; how: "completed" | "abandoned" | "reopen" };
  "delete-thought": {
    panel: string;
    contextId: Id;
    entryId: Id;
    next: unknown;
    label: string;
    below: number;
    answersKept: number;
  };
  "delete-context": { contextId: Id; title: string };
  "context-ai": { contextId: Id; title: string };
  "folder-name": { mode: "create"; parentId: Id | null } | { mode: "rename"; folderId: Id; name: string };
  "new-context-in-folder": { folderId: Id; folderName: string };
  "move-to-folder": { subject: DragSubject };
  "delete-folder": { folderId: Id };
  "archive-folder": { folderId: Id };
  "delete-archived": { subject: { kind: "context" | "folder"; id: Id; label: string }; contexts: number; folders: number };
  "delete-archived-tasks": { ids: Id[]; label: string };
  "delete-tasks": { ids: Id[]; count: number };
  "move-tasks": { ids: Id[] };
  "file-capture": { capture: CaptureTaskView };
  "move-note": { entryId: Id; label: string; fromContextId: Id };
  link: { subject: { type: string; id: Id; label: string } };
  "notebook-picker": { thought?: { id: Id; label: string } };
  "link-thought": { notebookId: Id; title: string };
  history: { contextId: Id };
  "view-checkpoint": { id: Id };
  convert: { contextId?: Id | null; conversionId?: Id | null; notebookId?: Id | null };
  settings: { section?: string | null };
  "build-prompt": { thoughts: string };
  "open-beside": Record<never, never>;
}

export type DialogType = keyof DialogFieldsByType;

/** The fields of one type's request, without the type: what its dialog component receives. */
export type DialogFields<T extends DialogType> = DialogFieldsByType[T];

export type DialogRequestOf<T extends DialogType> = { type: T } & DialogFieldsByType[T];

export type DialogRequest = { [T in DialogType]: DialogRequestOf<T> }[DialogType];

/** Which requests of one type still draw the same dialog; a request for another subject starts afresh. */
export function dialogIdentity(request: DialogRequest): string {
  switch (request.type) {
    case "delete-thought":
      return `delete-thought:${request.entryId}`;
    case "context-ai":
      return `context-ai:${request.contextId}`;
    case "convert":
      return `convert:${JSON.stringify([request.contextId ?? null, request.conversionId ?? null, request.notebookId ?? null])}`;
    default:
      return request.type;
  }
}
