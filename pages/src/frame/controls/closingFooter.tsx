// The footer of every folder dialog: "Cancel", which closes it, then the dialog's own buttons.
import type { ReactNode } from "react";
import { Button, DialogFooter } from ".";
import { uiStore } from "../ui/uiStore";

export const closeDialog = () => uiStore.getState().closeDialog();

export function ClosingFooter({ children }: { children?: ReactNode }) {
  return (
    <DialogFooter>
      <Button variant="ghost" onClick={closeDialog}>
        Cancel
      </Button>
      {children}
    </DialogFooter>
  );
}
