// What the folder dialogs say, worked out from the counts they show.
import { plural } from "../../frame/shared/format";

export function folderNameTitle(mode: "create" | "rename", hasParent: boolean): string {
  if (mode === "rename") return "Rename folder";
  return hasParent ? "New subfolder" : "New folder";
}

/** What a folder that is not empty holds: "1 folder and 2 contexts". */
export function folderHoldings(contexts: number, subfolders: number): string {
  const parts: string[] = [];
  if (subfolders > 0) parts.push(plural(subfolders, "folder"));
  if (contexts > 0) parts.push(plural(contexts, "context"));
  return parts.join(" and ");
}

/** Who leaves the Working list when a folder is archived: "3 contexts in 2 folders". */
export function archiveFolderReach(contexts: number, subfolders: number): string {
  return plural(contexts, "context") + (subfolders > 0 ? ` in ${plural(subfolders + 1, "folder")}` : "");
}

export function archivedFolderNotice(name: string, contexts: number): string {
  return `Archived “${name}”${contexts > 0 ? ` with ${plural(contexts, "context")}` : ""}. You can restore it from the Archive.`;
}

/** The indent of a place in the move dialog: the top level has none beyond the padding. */
export function placeIndent(depth: number | null): number {
  return depth === null ? 12 : 12 + 18 * (depth + 1);
}
