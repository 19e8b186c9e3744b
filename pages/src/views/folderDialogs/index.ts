// The folder and context dialogs of the context list; each one's code loads the first time it
// is asked for.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export const folderDialogs: LazyDialogs = {
  "folder-name": () => import("./NamingDialogs").then((m) => m.FolderNameDialog),
  "new-context-in-folder": () => import("./NamingDialogs").then((m) => m.NewContextInFolderDialog),
  "move-to-folder": () => import("./MoveToFolderDialog").then((m) => m.MoveToFolderDialog),
  "delete-folder": () => import("./FolderRemovalDialogs").then((m) => m.DeleteFolderDialog),
  "archive-folder": () => import("./FolderRemovalDialogs").then((m) => m.ArchiveFolderDialog),
};
