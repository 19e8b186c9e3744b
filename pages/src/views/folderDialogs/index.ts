// The folder and context dialogs of the context list register themselves with the dialog host;
// each one's code loads the first time it is asked for.
import { registerLazyDialog } from "../../frame/dialogs/lazyDialog";

registerLazyDialog("folder-name", () => import("./NamingDialogs").then((m) => m.FolderNameDialog));
registerLazyDialog("new-context-in-folder", () => import("./NamingDialogs").then((m) => m.NewContextInFolderDialog));
registerLazyDialog("move-to-folder", () => import("./MoveToFolderDialog").then((m) => m.MoveToFolderDialog));
registerLazyDialog("delete-folder", () => import("./FolderRemovalDialogs").then((m) => m.DeleteFolderDialog));
registerLazyDialog("archive-folder", () => import("./FolderRemovalDialogs").then((m) => m.ArchiveFolderDialog));
