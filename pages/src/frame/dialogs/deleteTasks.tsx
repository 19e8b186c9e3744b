// The end of a dialog that deletes: "Cancel", then the deleting button; and deleting tasks once
// confirmed. The Archive's and the Inbox's delete dialogs share them.
import { useState } from "react";
import { withErrorToast } from "../app/actions";
import { CommandClient } from "../commands/commandClient";
import { Button, DialogFooter } from "../controls";
import { toast } from "../ui/toast";
import { uiStore } from "../ui/uiStore";

const close = () => uiStore.getState().closeDialog();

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
