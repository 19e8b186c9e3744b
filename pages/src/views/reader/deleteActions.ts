// Deleting a thought from Reader mode and bringing the last deletion of a context back, once.
import { CommandClient } from "../../frame/commands/commandClient";
import { entryCursor } from "../../frame/stream/compare";
import { openBranches } from "../../frame/stream/openBranches";
import type { Entry, EntryThreadsReply } from "../../frame/stream/types";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast, type Toaster } from "../../frame/ui/toast";
import { clearReadingMark, readingMark, setReadingMark, type ReadingMark } from "../../frame/workspace/readingMarks";
import { requestReveal } from "../../frame/stream/revealRequests";
import { createUndoMemory, type UndoMemory } from "./undoMemory";

export const kRestoredLast = "Restored the last thought you deleted here.";
/** A restored thought not shown by then is looked for by reloading the window around it. */
export const kUndoRevealWaitMs = 600;

export interface DeleteDeps {
  remove(id: string): Promise<unknown>;
  latestDeletion(contextId: string): Promise<unknown>;
  restore(entityType: string, id: string): Promise<unknown>;
  threads(ids: string[]): Promise<unknown>;
  openBranches(ids: string[]): void;
  mark(panel: string, contextId: string): ReadingMark | undefined;
  setMark(panel: string, contextId: string, mark: ReadingMark | null): void;
  reveal(panel: string, contextId: string, id: string, cursor: string | null): void;
  memory: UndoMemory;
  toaster: Toaster;
}

export interface DeleteRequest {
  panel: string;
  contextId: string;
  id: string;
  next: string | null;
}

interface Deletion {
  id?: unknown;
  deleted_at?: unknown;
}

/** The ids of the branches above `id` inside its thread, nearest first. */
function branchesAbove(entries: readonly Entry[], id: string): string[] {
  const byId = new Map(entries.map((e) => [e.id, e]));
  const out: string[] = [];
  const seen = new Set<string>([id]);
  for (let p = byId.get(id)?.parent_id ?? null; p !== null && byId.has(p) && !seen.has(p); p = byId.get(p)!.parent_id) {
    seen.add(p);
    out.push(p);
  }
  return out;
}

export function createDeleteActions(deps: DeleteDeps) {
  const deleting = new Set<string>();
  const undoing = new Set<string>();

  async function deleteThoughtNow({ panel, contextId, id, next }: DeleteRequest): Promise<boolean> {
    if (deleting.has(id)) return false;
    deleting.add(id);
    try {
      const before = deps.mark(panel, contextId);
      // The focus moves first, so the row can go without a jump.
      deps.setMark(panel, contextId, next ? { id: next, cursor: null } : null);
      const done = await runGuarded(() => deps.remove(id), deps.toaster);
      if (!done && before) deps.setMark(panel, contextId, before);
      return !!done;
    } finally {
      deleting.delete(id);
    }
  }

  async function undoLastDeletion(panel: string, contextId: string): Promise<{ id: string; cursor: string | null } | undefined> {
    if (undoing.has(contextId)) return undefined;
    undoing.add(contextId);
    try {
      const found = await runGuarded(async () => {
        const latest = (await deps.latestDeletion(contextId)) as Deletion | null;
        if (!latest || typeof latest.id !== "string" || typeof latest.deleted_at !== "number") return undefined;
        if (latest.deleted_at <= deps.memory.undone(contextId)) return undefined;
        const id = latest.id;
        await deps.restore("entry", id);
        // Only a restore that happened is remembered.
        deps.memory.remember(contextId, latest.deleted_at);
        const reply = (await deps.threads([id])) as EntryThreadsReply | null;
        const thread = reply?.threads?.find((t) => t.entries.some((e) => e.id === id));
        if (thread) {
          const above = branchesAbove(thread.entries, id);
          if (above.length > 0) deps.openBranches(above);
        }
        const root = thread?.entries.find((e) => e.id === thread.root_id);
        const cursor = root ? entryCursor(root) : null;
        deps.setMark(panel, contextId, { id, cursor });
        deps.reveal(panel, contextId, id, cursor);
        deps.toaster.info(kRestoredLast);
        return { id, cursor };
      }, deps.toaster);
      return found?.value;
    } finally {
      undoing.delete(contextId);
    }
  }

  return { deleteThoughtNow, undoLastDeletion };
}

const pageActions = createDeleteActions({
  remove: (id) => CommandClient.entry.remove(id),
  latestDeletion: (contextId) => CommandClient.trash.latestInContext(contextId),
  restore: (type, id) => CommandClient.trash.restore(type, id),
  threads: (ids) => CommandClient.entry.threads(ids),
  openBranches: (ids) => openBranches.openFromOutside(ids),
  mark: readingMark,
  setMark: (panel, contextId, mark) => (mark ? setReadingMark(panel, contextId, mark) : clearReadingMark(panel, contextId)),
  reveal: (panel, contextId, id, cursor) => void requestReveal(panel, contextId, id, cursor, kUndoRevealWaitMs),
  memory: createUndoMemory(),
  toaster: toast,
});

export const deleteThoughtNow = pageActions.deleteThoughtNow;
export const undoLastDeletion = pageActions.undoLastDeletion;
