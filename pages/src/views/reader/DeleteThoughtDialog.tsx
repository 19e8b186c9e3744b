// Asking before a thought goes that has thoughts beneath it or answers that stay.
import { useRef, useState, type KeyboardEvent } from "react";
import { Button, DialogBody, DialogFooter, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { plural } from "../../frame/shared/format";
import { uiStore } from "../../frame/ui/uiStore";
import { deleteThoughtNow } from "./deleteActions";

const kQuoteChars = 240;

export function deleteQuote(label: string): string {
  const one = label.trim().replace(/\s+/g, " ");
  return one.length > kQuoteChars ? one.slice(0, kQuoteChars) + "…" : one;
}

export function DeleteThoughtDialog({ panel, contextId, entryId, next, label, below, answersKept }: DialogFields<"delete-thought">) {
  const [pressed, setPressed] = useState(false);
  const cancel = useRef<HTMLButtonElement>(null);
  const remove = useRef<HTMLButtonElement>(null);
  const close = () => uiStore.getState().closeDialog();
  const onDelete = async () => {
    if (pressed) return;
    setPressed(true);
    await deleteThoughtNow({ panel, contextId, id: entryId, next: typeof next === "string" ? next : null });
    close();
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "ArrowRight" && e.key !== "ArrowLeft") return;
    e.preventDefault();
    e.stopPropagation();
    (e.key === "ArrowRight" ? remove : cancel).current?.focus();
  };
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && close()}
      title={below > 0 ? "Delete this thought and everything below it?" : "Delete this question?"}
    >
      <div onKeyDown={onKey} data-delete-thought={entryId}>
        <DialogBody>
          <blockquote className="line-clamp-3 border-l-2 border-border pl-3 text-[13px] text-muted-foreground">
            {deleteQuote(label)}
          </blockquote>
          {below > 0 && (
            <p className="mt-3 text-[13px]">
              Its whole branch goes with it: <strong>{plural(below, "thought")} below</strong> will be deleted too.
            </p>
          )}
          {answersKept === 1 && <p className="mt-2 text-[13px]">Its answer is not deleted: it stays as a note of its own.</p>}
          {answersKept > 1 && (
            <p className="mt-2 text-[13px]">The {answersKept} answers are not deleted: they stay as notes of their own.</p>
          )}
          <p className="mt-2 text-xs text-muted-foreground">
            Ctrl+Z in Reader mode, or Recently deleted in Settings, brings it back.
          </p>
        </DialogBody>
        <DialogFooter>
          <Button ref={cancel} variant="ghost" onClick={close} data-autofocus="">
            Cancel
          </Button>
          <Button ref={remove} variant="danger" disabled={pressed} onClick={() => void onDelete()}>
            Delete
          </Button>
        </DialogFooter>
      </div>
    </DialogFrame>
  );
}
