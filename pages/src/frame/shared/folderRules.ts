// The folder rules the page applies before it sends a move, so that a refused move
// can say why while the pointer is still over the target. The program checks again.
import type { DragSubject, DropVerdict } from "../controls/dragTypes";

export type { DragSubject, DropVerdict };

export interface FolderLike {
  id: string;
  parent_id?: string | null;
  name: string;
}

export interface FiledContext {
  id: string;
  folder_id?: string | null;
}

/** Walks stop here, so that a damaged list cannot hang the page. */
const kMaxDepth = 16;
const kMaxNesting = 3;

function byId(folders: readonly FolderLike[]): Map<string, FolderLike> {
  return new Map(folders.map((f) => [f.id, f]));
}

/** Ids from the top folder down to this one, itself included. */
export function folderAncestry(folders: readonly FolderLike[], folderId: string): string[] {
  const index = byId(folders);
  const ids: string[] = [];
  let at = index.get(folderId);
  while (at && ids.length < kMaxDepth) {
    ids.unshift(at.id);
    at = at.parent_id ? index.get(at.parent_id) : undefined;
  }
  return ids;
}

/** The folder names from the top down to this one, joined by " / "; empty for an unknown id. */
export function folderPath(folders: readonly FolderLike[], folderId: string): string {
  const index = byId(folders);
  return folderAncestry(folders, folderId)
    .map((id) => index.get(id)!.name)
    .join(" / ");
}

export function folderDescendants(folders: readonly FolderLike[], folderId: string): Set<string> {
  const children = new Map<string, string[]>();
  for (const f of folders) {
    if (!f.parent_id) continue;
    children.set(f.parent_id, [...(children.get(f.parent_id) ?? []), f.id]);
  }
  const seen = new Set<string>();
  const queue = [...(children.get(folderId) ?? [])];
  while (queue.length > 0) {
    const id = queue.shift()!;
    if (id === folderId || seen.has(id)) continue;
    seen.add(id);
    queue.push(...(children.get(id) ?? []));
  }
  return seen;
}

/** 0 for the top level, 1 for a top-level folder, one more per level. */
export function folderLevel(folders: readonly FolderLike[], folderId: string | null): number {
  if (folderId === null) return 0;
  const index = byId(folders);
  let level = 0;
  let at = index.get(folderId);
  while (at && level < kMaxDepth) {
    level += 1;
    at = at.parent_id ? index.get(at.parent_id) : undefined;
  }
  return level;
}

/** How many folder levels lie beneath it. */
export function folderHeight(folders: readonly FolderLike[], folderId: string, depth = 0): number {
  if (depth > kMaxDepth) return 0;
  let height = 0;
  for (const f of folders)
    if (f.parent_id === folderId && f.id !== folderId) height = Math.max(height, 1 + folderHeight(folders, f.id, depth + 1));
  return height;
}

export function sameFolderName(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

const refused = (reason: string): DropVerdict => ({ ok: false, reason });

export function checkFolderMove(folders: readonly FolderLike[], folderId: string, target: string | null): DropVerdict {
  const folder = folders.find((f) => f.id === folderId);
  if (!folder) return refused("That folder is no longer there");
  if ((folder.parent_id ?? null) === target) return refused("It is already here");
  if (target === folderId || (target !== null && folderDescendants(folders, folderId).has(target)))
    return refused("A folder cannot go inside itself or one of its own folders");
  if (folderLevel(folders, target) + 1 + folderHeight(folders, folderId) > kMaxNesting)
    return refused("Folders can be nested 3 levels deep");
  const clash = folders.some(
    (f) => f.id !== folderId && (f.parent_id ?? null) === target && sameFolderName(f.name, folder.name),
  );
  if (clash) return refused("A folder with this name is already there");
  return { ok: true };
}

export function checkDrop(
  subject: DragSubject,
  target: string | null,
  folders: readonly FolderLike[],
  contexts: readonly FiledContext[],
): DropVerdict {
  if (target !== null && !folders.some((f) => f.id === target)) return refused("That folder is not available");
  if (subject.kind === "folder") return checkFolderMove(folders, subject.id, target);
  const context = contexts.find((c) => c.id === subject.id);
  if ((context?.folder_id ?? null) === target) return refused("It is already here");
  return { ok: true };
}
