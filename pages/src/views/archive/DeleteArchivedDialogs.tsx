// Deleting from the Archive: a context or a folder with everything in it, or Inbox tasks.
import { useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { DialogBody, DialogFrame } from "../../frame/controls";
import { DangerFooter, useTaskDelete } from "../../frame/dialogs/deleteTasks";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { withErrorToast } from "../../frame/app/actions";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { deletedArchivedNotice, deletedTasksNotice, deletedWhat } from "./archiveModel";

const close = () => uiStore.getState().closeDialog();
const kRecentlyDeleted = <span className="text-foreground">Settings → Recently deleted</span>;

export function DeleteArchivedDialog({ subject, contexts, folders }: DialogFields<"delete-archived">) {
  const [busy, setBusy] = useState(false);
  const folder = subject.kind === "folder";
  const confirm = async () => {
    setBusy(true);
    const answer = await withErrorToast(
      () =>
        (folder ? CommandClient.archive.deleteFolder(subject.id) : CommandClient.archive.deleteContext(subject.id)) as Promise<{
          contexts?: number;
        } | null>,
    );
    if (answer === undefined) {
      setBusy(false);
      return;
    }
    toast.info(deletedArchivedNotice(subject.kind, subject.label, Number(answer?.contexts ?? 0)));
    close();
  };
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && close()}
      title={folder ? "Delete this folder and everything in it?" : "Delete this context?"}
      description={subject.label}
    >
      <DialogBody className="space-y-3 text-[13px]">
        <p>
          This deletes {deletedWhat(subject.kind, subject.label, contexts, folders)} from the app.{" "}
          {folder ? "They disappear" : "It disappears"} from the Archive, from every list and from search.
        </p>
        <p className="text-muted-foreground">
          Moraine never erases anything outright: the notes, files and checkpoints are kept out of sight, and each context can be
          brought back from {kRecentlyDeleted} (it returns to the Archive).
        </p>
      </DialogBody>
      <DangerFooter action="Delete permanently" busy={busy} onConfirm={() => void confirm()} />
    </DialogFrame>
  );
}

export function DeleteArchivedTasksDialog({ ids, label }: DialogFields<"delete-archived-tasks">) {
  const { busy, confirm } = useTaskDelete(ids, deletedTasksNotice);
  const several = ids.length > 1;
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && close()}
      title={several ? `Delete ${ids.length} tasks?` : "Delete this task?"}
      description={label}
    >
      <DialogBody className="space-y-3 text-[13px]">
        <p>Subtasks are included. {several ? "They disappear" : "It disappears"} from the Archive and from search.</p>
        <p className="text-muted-foreground">
          Moraine never erases anything outright: deleted tasks can be brought back from {kRecentlyDeleted} (they return to the
          Archive).
        </p>
      </DialogBody>
      <DangerFooter action="Delete" busy={busy} onConfirm={() => void confirm()} />
    </DialogFrame>
  );
}
