// What the Archive shares with the Inbox: the task tree and the voice-note player, and the
// Inbox's dialogs, which load the first time one is asked for. The Inbox view itself is loaded
// by the root when first opened.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export {
  buildTaskTree,
  kNoSelection,
  selectedWithSubtasks,
  taskLabel,
  taskStep,
  textLabel,
  updateSelection,
  walkTask,
  type TaskNode,
  type TaskSelection,
  type TaskStep,
  type TaskTree,
  type TaskView,
} from "./taskModel";
export { VoiceNotePlayer } from "./VoiceNotePlayer";

export const inboxDialogs: LazyDialogs = {
  "delete-tasks": () => import("./DeleteTasksDialog").then((m) => m.DeleteTasksDialog),
  "move-tasks": () => import("./MoveTasksDialog").then((m) => m.MoveTasksDialog),
};
