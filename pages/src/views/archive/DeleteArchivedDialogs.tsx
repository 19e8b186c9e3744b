// Deleting from the Archive: a context or a folder with everything in it, or Inbox tasks.
import { useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, DialogBody, DialogFooter, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { withErrorToast } from "../../frame/app/actions";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { deletedArchivedNotice, deletedTasksNotice, deletedWhat } from "./archiveModel";

const close = () => uiStore.getState().closeDialog();
const kRecentlyDeleted = <span className="text-foreground">Settings → Recently deleted</span>;

export function DangerFooter({ action, busy, onConfirm }: { action: string; busy: boolean; onConfirm(): void }) {
  return (
    <DialogFooter>
      <Button variant="ghost" onClick={close}>
        Cancel
      </Button>
      <Button className="bg-danger text-white hover:bg-danger/90" disabled={busy} onClick={onConfirm}>
        {action}
      </Button>
    </DialogFooter>
  );
}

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

/** Deletes the tasks once confirmed: the button waits for the call, a failure keeps the dialog open. */
export function useTaskDelete(ids: string[], notice: (deleted: number) => string) {
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    const deleted = await withErrorToast(() => CommandClient.capture.remove(ids) as Promise<number>);
    if (typeof deleted !== "number") {
      setBusy(false);
      return;
    }
    toast.info(notice(deleted));
    close();
  };
  return { busy, confirm };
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
