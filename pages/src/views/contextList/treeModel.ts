// What the context tree shows, apart from how: finished contexts go to their own section only.
import { buildFolderTree, type FolderTree, type FolderTreeNode } from "../../frame/shared/folderTree";
import type { ContextSummary, Folder } from "../../frame/store/dataStore";

export type ListNode = FolderTreeNode<Folder, ContextSummary>;

export interface ContextListModel extends FolderTree<Folder, ContextSummary> {
  /** Unfinished contexts in no listed folder. */
  topLevel: ContextSummary[];
  /** Every finished context, in the store's order, wherever it is filed. */
  finished: ContextSummary[];
}

export const isFinished = (context: ContextSummary): boolean => context.finished != null && context.finished !== "";
export const isUnfinished = (context: ContextSummary): boolean => !isFinished(context);

export function contextListModel(folders: readonly Folder[], contexts: readonly ContextSummary[]): ContextListModel {
  const tree = buildFolderTree(folders, contexts);
  return {
    ...tree,
    topLevel: tree.loose.filter(isUnfinished),
    finished: contexts.filter(isFinished),
  };
}

/** What an open folder with no subfolder and no unfinished context says instead. */
export function emptyFolderText(node: ListNode): string {
  const finished = node.contexts.filter(isFinished).length;
  return finished > 0 ? `${finished} finished · under Finished` : "Empty";
}

/** The second line of a context row: the first non-empty of the plans and notes (the description first when asked), or nothing. */
export function contextPreview(context: ContextSummary, withDescription = false): string {
  const leading = withDescription ? [context.description] : [];
  for (const text of [...leading, context.next_action, context.current_state, context.last_checkpoint_note])
    if (typeof text === "string" && text.trim() !== "") return text.trim();
  return firstLine(context.last_note);
}

export function firstLine(text: unknown): string {
  if (typeof text !== "string") return "";
  return (text.split("\n").find((line) => line.trim() !== "") ?? "").trim();
}

/** One row of the Working list's scrolling part, in a flat list: an open folder's rows follow its own. */
export type TreeRow =
  | { kind: "label"; key: string; text: string; count?: number }
  | { kind: "folder"; key: string; node: ListNode }
  | { kind: "context"; key: string; context: ContextSummary; depth: number; folder: Folder | null }
  | { kind: "empty"; key: string; node: ListNode };

/** The rows in their order: the folders under their label, each open one followed by its
 *  subfolders and unfinished contexts, then the top-level contexts. */
export function treeRows(model: ContextListModel, folderCount: number, isOpen: (folderId: string) => boolean): TreeRow[] {
  const rows: TreeRow[] = [];
  const hasFolders = folderCount > 0;
  const addFolder = (node: ListNode) => {
    rows.push({ kind: "folder", key: `folder:${node.folder.id}`, node });
    if (!isOpen(node.folder.id)) return;
    node.children.forEach(addFolder);
    const unfinished = node.contexts.filter(isUnfinished);
    for (const context of unfinished)
      rows.push({ kind: "context", key: `context:${context.id}`, context, depth: node.depth + 1, folder: node.folder });
    if (node.children.length === 0 && unfinished.length === 0) rows.push({ kind: "empty", key: `empty:${node.folder.id}`, node });
  };
  if (hasFolders) {
    rows.push({ kind: "label", key: "label:folders", text: "Folders", count: folderCount });
    model.roots.forEach(addFolder);
  }
  if (model.topLevel.length > 0 && hasFolders) rows.push({ kind: "label", key: "label:top", text: "Top level" });
  for (const context of model.topLevel) rows.push({ kind: "context", key: `context:${context.id}`, context, depth: 0, folder: null });
  return rows;
}

/** The row of a dragged folder or context, or null when it is not drawn in this list. */
export function rowHolding(rows: readonly TreeRow[], subject: { kind: string; id: string } | null): number | null {
  if (!subject) return null;
  const key = `${subject.kind}:${subject.id}`;
  const at = rows.findIndex((row) => row.key === key);
  return at < 0 ? null : at;
}
