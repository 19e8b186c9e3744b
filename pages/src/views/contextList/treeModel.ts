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
