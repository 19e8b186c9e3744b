// The Archive view and its dialogs, which load the first time one is asked for.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export { ArchiveView } from "./ArchiveView";

export const archiveDialogs: LazyDialogs = {
  "delete-archived": () => import("./DeleteArchivedDialogs").then((m) => m.DeleteArchivedDialog),
  "delete-archived-tasks": () => import("./DeleteArchivedDialogs").then((m) => m.DeleteArchivedTasksDialog),
};
