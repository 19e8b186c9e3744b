// The folder and context dialogs of the context list register themselves with the dialog host.
import { registerDialog } from "../dialogs/dialogRegistry";
import { FolderNameDialog, NewContextInFolderDialog } from "./NamingDialogs";
import { MoveToFolderDialog } from "./MoveToFolderDialog";
import { ArchiveFolderDialog, DeleteFolderDialog } from "./FolderRemovalDialogs";

registerDialog("folder-name", FolderNameDialog);
registerDialog("new-context-in-folder", NewContextInFolderDialog);
registerDialog("move-to-folder", MoveToFolderDialog);
registerDialog("delete-folder", DeleteFolderDialog);
registerDialog("archive-folder", ArchiveFolderDialog);
