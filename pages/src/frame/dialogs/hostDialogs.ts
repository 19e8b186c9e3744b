// The pickers the dialog host draws by itself; each one's code loads the first time it is asked for.
import type { DialogComponent } from "./dialogRegistry";
import { registerLazyDialog } from "./lazyDialog";

registerLazyDialog("file-capture", () => import("./pickerRequests").then((m) => m.FileCaptureDialog));
registerLazyDialog("move-note", () => import("./pickerRequests").then((m) => m.MoveNoteDialog));
registerLazyDialog("link", () => import("./ConnectDialog").then((m) => m.ConnectDialog as DialogComponent<"link">));

/**
 * Registers "open-beside" with the workspace's way of opening a context in a panel of its own;
 * the workspace calls this once, as it is the one that can open panels.
 */
export function registerOpenBesideDialog(openContextBeside: (contextId: string) => unknown): () => void {
  return registerLazyDialog("open-beside", () => import("./pickerRequests").then((m) => m.openBesideDialog(openContextBeside)));
}
