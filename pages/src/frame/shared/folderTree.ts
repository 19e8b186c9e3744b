// The folders as a tree, with the contexts filed in them: what the context list, the folder
// dialogs and the Archive draw. Every walk stops after 16 levels, so a damaged list cannot hang the page.
import { folderLevel, type FiledContext, type FolderLike } from "./folderRules";

const kMaxDepth = 16;
const kMaxNesting = 3;

export interface FolderTreeNode<F extends FolderLike = FolderLike, C extends FiledContext = FiledContext> {
  folder: F;
  /** 0 at the top, one more per level. */
  depth: number;
  children: FolderTreeNode<F, C>[];
  contexts: C[];
}

export interface FolderTree<F extends FolderLike = FolderLike, C extends FiledContext = FiledContext> {
  roots: FolderTreeNode<F, C>[];
  /** Contexts in no listed folder. */
  loose: C[];
}

export function buildFolderTree<F extends FolderLike, C extends FiledContext>(
  folders: readonly F[],
  contexts: readonly C[],
): FolderTree<F, C> {
  const nodes = new Map<string, FolderTreeNode<F, C>>();
  for (const folder of folders) nodes.set(folder.id, { folder, depth: 0, children: [], contexts: [] });
  const roots: FolderTreeNode<F, C>[] = [];
  for (const folder of folders) {
    const node = nodes.get(folder.id)!;
    const parent = folder.parent_id && folder.parent_id !== folder.id ? nodes.get(folder.parent_id) : undefined;
    if (parent) parent.children.push(node);
    else roots.push(node);
  }
  const setDepths = (node: FolderTreeNode<F, C>, depth: number) => {
    node.depth = depth;
    if (depth >= kMaxDepth) return;
    for (const child of node.children) setDepths(child, depth + 1);
  };
  for (const root of roots) setDepths(root, 0);
  const loose: C[] = [];
  for (const context of contexts) {
    const node = context.folder_id ? nodes.get(context.folder_id) : undefined;
    if (node) node.contexts.push(context);
    else loose.push(context);
  }
  return { roots, loose };
}

/** Whether a folder may be made inside this one (null: at the top level). */
export function canAddSubfolder(folders: readonly FolderLike[], folderId: string | null): boolean {
  return folderLevel(folders, folderId) + 1 <= kMaxNesting;
}

/** The nodes in display order: each, then its children only while it is open. */
export function visibleFolderRows<F extends FolderLike, C extends FiledContext>(
  roots: readonly FolderTreeNode<F, C>[],
  isOpen: (folder: F) => boolean,
): FolderTreeNode<F, C>[] {
  const rows: FolderTreeNode<F, C>[] = [];
  const walk = (node: FolderTreeNode<F, C>, level: number) => {
    rows.push(node);
    if (level >= kMaxDepth || !isOpen(node.folder)) return;
    for (const child of node.children) walk(child, level + 1);
  };
  for (const root of roots) walk(root, 0);
  return rows;
}

function eachNode<F extends FolderLike, C extends FiledContext>(
  node: FolderTreeNode<F, C>,
  visit: (node: FolderTreeNode<F, C>) => void,
  level = 0,
): void {
  visit(node);
  if (level >= kMaxDepth) return;
  for (const child of node.children) eachNode(child, visit, level + 1);
}

/** Contexts in the node and beneath it that pass the test (all without one). */
export function countContexts<F extends FolderLike, C extends FiledContext>(
  node: FolderTreeNode<F, C>,
  test?: (context: C) => boolean,
): number {
  let n = 0;
  eachNode(node, (at) => {
    n += test ? at.contexts.filter(test).length : at.contexts.length;
  });
  return n;
}

/** Folder nodes beneath it, at any depth. */
export function countSubfolders(node: FolderTreeNode): number {
  let n = -1;
  eachNode(node, () => {
    n += 1;
  });
  return n;
}

/** The node of that id, searching each root and then its children depth first. */
export function findFolderNode<F extends FolderLike, C extends FiledContext>(
  roots: readonly FolderTreeNode<F, C>[],
  id: string,
): FolderTreeNode<F, C> | undefined {
  for (const root of roots) {
    let found: FolderTreeNode<F, C> | undefined;
    eachNode(root, (node) => {
      if (!found && node.folder.id === id) found = node;
    });
    if (found) return found;
  }
  return undefined;
}
