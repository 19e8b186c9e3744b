// What the Inbox asks of the program: steps, stars, moves, archiving, deleting, filing. Nothing is
// changed on the page itself; the reload that a committed change brings shows the outcome.
import { CommandClient } from "../../frame/commands/commandClient";
import { withErrorToast } from "../../frame/app/actions";
import { plural } from "../../frame/shared/format";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { collapsedTasks } from "./collapsedTasks";
import type { CaptureMove } from "./taskMoves";
import { selectedWithSubtasks, taskLabel, type TaskNode, type TaskStep, type TaskTree } from "./taskModel";

export const kHasSubtasksNotice = "This task has subtasks, so it can’t be filed. Move or archive them first.";

export function archivedNotice(count: number): string {
  return count === 1
    ? "Archived. You’ll find it in Archive → Inbox tasks."
    : `Archived ${count} tasks. You’ll find them in Archive → Inbox tasks.`;
}

export const kDeletedOneNotice = "Deleted. You can restore it from Settings → Recently deleted.";

export function deletedNotice(count: number): string {
  return `Deleted ${plural(count, "task")}. You can restore them from Settings → Recently deleted.`;
}

export async function setStep(ids: readonly string[], step: TaskStep): Promise<void> {
  if (ids.length === 0) return;
  await withErrorToast(() =>
    ids.length === 1 ? CommandClient.capture.update(ids[0], { step }) : CommandClient.capture.updateMany([...ids], { step }),
  );
}

/** Stars them all unless every one is starred already, then unstars them all. */
export async function toggleStars(nodes: readonly TaskNode[]): Promise<void> {
  if (nodes.length === 0) return;
  const priority = !nodes.every((n) => n.view.capture.priority === true);
  const ids = nodes.map((n) => n.id);
  await withErrorToast(() =>
    ids.length === 1 ? CommandClient.capture.update(ids[0], { priority }) : CommandClient.capture.updateMany(ids, { priority }),
  );
}

/** Sends a move; one made "inside" a task opens that task. */
export async function sendMove(move: CaptureMove): Promise<boolean> {
  const moved = await withErrorToast(() => CommandClient.capture.move(move));
  if (moved === undefined) return false;
  if (move.place === "inside" && move.target_id) collapsedTasks.expand([move.target_id]);
  return true;
}

export async function archiveTasks(ids: readonly string[]): Promise<void> {
  const count = await withErrorToast(() => CommandClient.capture.dismiss([...ids]) as Promise<number>);
  if (typeof count === "number" && count > 0) toast.info(archivedNotice(count));
}

export async function deleteOneTask(id: string): Promise<void> {
  const count = await withErrorToast(() => CommandClient.capture.remove([id]) as Promise<number>);
  if (typeof count === "number" && count > 0) toast.info(kDeletedOneNotice);
}

/** How many tasks a delete of `ids` takes, their subtasks counted. */
export function deleteCount(tree: TaskTree, ids: readonly string[]): number {
  return selectedWithSubtasks(tree, ids).length;
}

export function fileTask(node: TaskNode): void {
  if (node.children.length > 0) {
    toast.info(kHasSubtasksNotice);
    return;
  }
  uiStore.getState().openDialog({ type: "file-capture", capture: node.view });
}

export async function startContextFrom(node: TaskNode): Promise<void> {
  if (node.children.length > 0) {
    toast.info(kHasSubtasksNotice);
    return;
  }
  const made = (await withErrorToast(() => CommandClient.capture.startContext(node.id))) as { title?: unknown } | null | undefined;
  if (made === undefined) return;
  toast.info(`Started “${String(made?.title ?? taskLabel(node.view))}”`);
}

export async function setTranscript(id: string, text: string): Promise<boolean> {
  return (await withErrorToast(() => CommandClient.capture.setTranscript(id, text))) !== undefined;
}

export async function useWording(id: string, original: boolean): Promise<void> {
  await withErrorToast(() => CommandClient.capture.useWording(id, original));
}

/** Adds a task (or a subtask); false when the program refused it. */
export async function addTask(text: string, parentId?: string): Promise<boolean> {
  const input = parentId ? { text, source: "app", parent_id: parentId } : { text, source: "app" };
  return (await withErrorToast(() => CommandClient.capture.create(input))) !== undefined;
}
