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

/** One row of the Working list's scrolling part: a folder row carries its open branch with it. */
export type TreeRow =
  | { kind: "label"; key: string; text: string; count?: number }
  | { kind: "folder"; key: string; node: ListNode }
  | { kind: "context"; key: string; context: ContextSummary };

/** The rows in their order: the folders under their label, then the top-level contexts. */
export function treeRows(model: ContextListModel, folderCount: number): TreeRow[] {
  const rows: TreeRow[] = [];
  const hasFolders = folderCount > 0;
  if (hasFolders) {
    rows.push({ kind: "label", key: "label:folders", text: "Folders", count: folderCount });
    for (const node of model.roots) rows.push({ kind: "folder", key: `folder:${node.folder.id}`, node });
  }
  if (model.topLevel.length > 0 && hasFolders) rows.push({ kind: "label", key: "label:top", text: "Top level" });
  for (const context of model.topLevel) rows.push({ kind: "context", key: `context:${context.id}`, context });
  return rows;
}

/** The row that holds a dragged folder or context (a folder row holds its whole branch), or null. */
export function rowHolding(rows: readonly TreeRow[], subject: { kind: string; id: string } | null): number | null {
  if (!subject) return null;
  const holds = (node: ListNode): boolean =>
    subject.kind === "folder"
      ? node.folder.id === subject.id || node.children.some(holds)
      : node.contexts.some((c) => c.id === subject.id) || node.children.some(holds);
  const at = rows.findIndex((row) =>
    row.kind === "folder" ? holds(row.node) : row.kind === "context" && subject.kind === "context" && row.context.id === subject.id,
  );
  return at < 0 ? null : at;
}
