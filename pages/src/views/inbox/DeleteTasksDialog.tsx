// Asks before deleting more than one Inbox task (subtasks counted), and says how many went.
import { DialogBody, DialogFrame } from "../../frame/controls";
import { DangerFooter, useTaskDelete } from "../../frame/dialogs/deleteTasks";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { plural } from "../../frame/shared/format";
import { uiStore } from "../../frame/ui/uiStore";
import { deletedNotice } from "./inboxActions";

const close = () => uiStore.getState().closeDialog();

export function DeleteTasksDialog({ ids, count }: DialogFields<"delete-tasks">) {
  const { busy, confirm } = useTaskDelete(ids, deletedNotice);
  return (
    <DialogFrame open onOpenChange={(open) => !open && close()} title={`Delete ${plural(count, "task")}?`}>
      <DialogBody className="space-y-3 text-[13px]">
        <p>Subtasks are included.</p>
        <p className="text-muted-foreground">
          Moraine never erases anything outright: they can be brought back from{" "}
          <span className="text-foreground">Settings → Recently deleted</span>.
        </p>
      </DialogBody>
      <DangerFooter action="Delete" busy={busy} onConfirm={() => void confirm()} />
    </DialogFrame>
  );
}
