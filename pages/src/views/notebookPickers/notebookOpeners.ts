// Ways into a notebook from anywhere in the main window: open it (at a note), make one, and
// show a thought it links to in its context.
import type { PanelInstance, PanelState, PanelSubject } from "../../frame/workspace/workspace";
import type { Toaster } from "../../frame/ui/toast";
import type { EntryThreadsReply } from "../../frame/stream/types";
import { thoughtPlace } from "../../frame/stream/thoughtPlace";
import { editorFocus, titleFocus } from "../../frame/notebooks/focusRequests";

/** The fields of a linked thought that showing it needs. */
export interface LinkedThoughtPlace {
  id: string;
  context_id: string;
  context_title: string;
  context_archived: boolean;
  context_deleted: boolean;
  deleted: boolean;
}

export interface NotebookOpenerDeps {
  commands: {
    exploration: { create(thoughtId?: string | null): Promise<unknown> };
    entry: { threads(ids: string[]): Promise<unknown> };
  };
  showWorkingView(): void;
  openPanel(type: string, subject: PanelSubject | null): PanelInstance | null;
  setPanelState(id: string, fields: PanelState): void;
  findContextPanel(contextId: string): PanelInstance | undefined;
  revealPanel(id: string): void;
  openBranches(ids: readonly string[]): void;
  /** Asks the panel's stream to bring the thought into view, loading around `cursor` when needed. */
  reveal(panel: string, contextId: string, entryId: string, cursor: string): void;
  withErrorToast<T>(call: () => Promise<T>): Promise<T | undefined>;
  toast: Toaster;
  focus?: { editor: { ask(id: string): void }; title: { ask(id: string): void } };
}

export const kDeletedThoughtNotice =
  "That thought was deleted. Restore it from Recently deleted (in Settings) to see it in its context.";
export const archivedThoughtNotice = (contextTitle: string) =>
  `That thought is in “${contextTitle}”, which is in the Archive. Restore the context to see it there.`;

export function createNotebookOpeners(deps: NotebookOpenerDeps) {
  const focus = deps.focus ?? { editor: editorFocus, title: titleFocus };
  const creating = new Set<string>();

  function openNotebook(notebookId: string, noteId?: string | null): PanelInstance | null {
    deps.showWorkingView();
    const panel = deps.openPanel("exploration", { kind: "exploration", id: notebookId });
    if (panel && noteId) deps.setPanelState(panel.id, { note: noteId, closed: [] });
    return panel;
  }

  /** Makes a notebook (from a thought, or blank) and opens it; one at a time per thought. */
  async function createNotebook(thoughtId: string | null): Promise<string | null> {
    const key = thoughtId ?? "";
    if (creating.has(key)) return null;
    creating.add(key);
    try {
      const id = await deps.withErrorToast(() => deps.commands.exploration.create(thoughtId));
      if (typeof id !== "string") return null;
      (thoughtId === null ? focus.title : focus.editor).ask(id);
      openNotebook(id);
      return id;
    } finally {
      creating.delete(key);
    }
  }

  async function revealLinkedThought(thought: LinkedThoughtPlace): Promise<boolean> {
    if (thought.deleted || thought.context_deleted) {
      deps.toast.info(kDeletedThoughtNotice);
      return false;
    }
    if (thought.context_archived) {
      deps.toast.info(archivedThoughtNotice(thought.context_title));
      return false;
    }
    const reply = (await deps.withErrorToast(() => deps.commands.entry.threads([thought.id]))) as
      | EntryThreadsReply
      | undefined;
    const place = thoughtPlace(reply, thought.id);
    if (!place) return false;
    if (place.ancestors.length > 0) deps.openBranches(place.ancestors);

    deps.showWorkingView();
    let panel = deps.findContextPanel(thought.context_id);
    if (panel) deps.revealPanel(panel.id);
    else panel = deps.openPanel("context", { kind: "context", id: thought.context_id }) ?? undefined;
    if (!panel) return false;
    deps.reveal(panel.id, thought.context_id, thought.id, place.rootCursor);
    return true;
  }

  return { openNotebook, createNotebook, revealLinkedThought };
}

export type NotebookOpeners = ReturnType<typeof createNotebookOpeners>;
