// Deleting a context, after saying that nothing is destroyed and where it comes back from.
import { useState } from "react";
import { Button, DialogBody, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { ClosingFooter, closeDialog } from "../../frame/controls/closingFooter";
import { removeContext } from "../../frame/app/actions";
import { toast } from "../../frame/ui/toast";

export function DeleteContextDialog({ contextId, title }: DialogFields<"delete-context">) {
  const [busy, setBusy] = useState(false);
  const remove = async () => {
    if (busy) return;
    setBusy(true);
    const done = await removeContext(contextId);
    setBusy(false);
    if (!done) return;
    toast.info("Deleted. Restore it from Settings → Recently deleted.");
    closeDialog();
  };
  return (
    <DialogFrame open onOpenChange={(open) => !open && closeDialog()} title="Delete this context?" description={title}>
      <DialogBody>
        <p className="text-[13px] text-muted-foreground">
          It disappears from your lists along with its notes, files and checkpoints. Nothing is destroyed. You can bring it all
          back from <span className="text-foreground">Settings → Recently deleted</span>.
        </p>
      </DialogBody>
      <ClosingFooter>
        <Button variant="default" className="bg-danger text-white hover:bg-danger/90" disabled={busy} onClick={() => void remove()}>
          Delete
        </Button>
      </ClosingFooter>
    </DialogFrame>
  );
}
