// What views do to the page as a whole: switch views and contexts, and archive, delete or
// move a context. Pending edits are saved before any command that leaves or moves a context.
import { runGuarded } from "../ui/runGuarded";
import { errorText, type Toaster } from "../ui/toast";
import type { UiStore, View } from "../ui/uiStore";
import { checkDrop, folderAncestry, folderPath, type DragSubject, type FiledContext, type FolderLike } from "../shared/folderRules";

export interface PageActionCommands {
  context: {
    switch(id: string): Promise<unknown>;
    get(id: string): Promise<unknown>;
    archive(id: string): Promise<unknown>;
    remove(id: string): Promise<unknown>;
    setFolder(id: string, folderId: string | null): Promise<unknown>;
  };
  folder: { move(id: string, parentId: string | null): Promise<unknown> };
  ui: { setActive(id: string | null): Promise<unknown> };
}

export interface PageActionDeps {
  ui: UiStore;
  data: { getState(): { folders: readonly FolderLike[]; contexts: readonly FiledContext[] } };
  commands: PageActionCommands;
  flushAll(): Promise<unknown>;
  toast: Toaster;
  workspace: {
    revealPrimaryPanel(): void;
    toggleSidebar(): void;
    setSidebar(change: { visible?: boolean; width?: number }): void;
  };
  /** Sends the in-page event that puts the keyboard focus into the composer (without detail). */
  sendFocusComposer(): void;
}

/** The far end of a link. */
export interface LinkedItem {
  entity_type: string;
  id: string;
  context_id?: string | null;
}

export interface PageActions {
  setView(view: View): void;
  toggleContextList(): void;
  switchContext(id: string | null): Promise<void>;
  leaveArchivedContext(): Promise<void>;
  archiveContext(id: string, title: string): Promise<boolean>;
  removeContext(id: string): Promise<boolean>;
  moveToFolder(subject: DragSubject, target: string | null): Promise<boolean>;
  openLinkedItem(item: LinkedItem): void;
  withErrorToast<T>(call: () => Promise<T>): Promise<T | undefined>;
}

export function createPageActions(deps: PageActionDeps): PageActions {
  const { ui, commands, toast } = deps;
  const active = () => ui.getState().contextId;

  async function withErrorToast<T>(call: () => Promise<T>): Promise<T | undefined> {
    return (await runGuarded(call, toast))?.value;
  }

  /** Clears the active context (only if it is still `from`) and tells the program; its failure does not matter. */
  function clearActive(from: string | null): void {
    if (active() !== from) return;
    ui.setState({ contextId: null });
    commands.ui.setActive(null).catch(() => {});
  }

  function setView(view: View): void {
    ui.setState({ view });
  }

  function toggleContextList(): void {
    if (ui.getState().view === "working") deps.workspace.toggleSidebar();
    else {
      setView("working");
      deps.workspace.setSidebar({ visible: true });
    }
  }

  async function switchContext(id: string | null): Promise<void> {
    if (id === active()) {
      if (id !== null) deps.workspace.revealPrimaryPanel();
      setView("working");
      deps.sendFocusComposer();
      return;
    }
    await deps.flushAll();
    if (id === null) {
      clearActive(active());
      return;
    }
    const previous = active();
    ui.setState({ contextId: id, view: "working" });
    try {
      await commands.context.switch(id);
    } catch (failure) {
      toast.error(errorText(failure));
      // Put the old one back unless the user has moved on meanwhile.
      if (active() === id) ui.setState({ contextId: previous });
    }
  }

  async function leaveArchivedContext(): Promise<void> {
    const id = active();
    if (id === null) return;
    let gone: boolean;
    try {
      const context = (await commands.context.get(id)) as { archived_at?: unknown } | null;
      gone = context == null || (context.archived_at !== null && context.archived_at !== undefined);
    } catch {
      gone = true;
    }
    if (gone) clearActive(id);
  }

  async function archiveContext(id: string, title: string): Promise<boolean> {
    await deps.flushAll();
    const outcome = await runGuarded(() => commands.context.archive(id), toast);
    if (!outcome) return false;
    await leaveArchivedContext();
    toast.info(`Archived “${title}”. You can restore it from the Archive.`);
    return true;
  }

  async function removeContext(id: string): Promise<boolean> {
    await deps.flushAll();
    const outcome = await runGuarded(() => commands.context.remove(id), toast);
    if (!outcome) return false;
    if (active() === id) clearActive(id);
    return true;
  }

  async function moveToFolder(subject: DragSubject, target: string | null): Promise<boolean> {
    const { folders, contexts } = deps.data.getState();
    if (!checkDrop(subject, target, folders, contexts).ok) return false;
    if (subject.kind === "context") await deps.flushAll();
    const outcome = await runGuarded(() =>
      subject.kind === "context"
        ? commands.context.setFolder(subject.id, target)
        : commands.folder.move(subject.id, target),
      toast,
    );
    if (!outcome) return false;
    if (target === null) {
      toast.info(`Moved “${subject.label}” to the top level.`);
      return true;
    }
    const now = deps.data.getState().folders;
    ui.getState().openFolder(folderAncestry(now, target));
    toast.info(`Moved “${subject.label}” to ${folderPath(now, target)}.`);
    return true;
  }

  function openLinkedItem(item: LinkedItem): void {
    if (item.entity_type === "capture") {
      setView("inbox");
      return;
    }
    const contextId = item.entity_type === "context" ? item.id : item.context_id;
    if (contextId) void switchContext(contextId);
  }

  return {
    setView,
    toggleContextList,
    switchContext,
    leaveArchivedContext,
    archiveContext,
    removeContext,
    moveToFolder,
    openLinkedItem,
    withErrorToast,
  };
}
