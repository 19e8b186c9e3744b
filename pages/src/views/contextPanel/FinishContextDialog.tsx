// Completing or abandoning a context with what came of it (saved with a checkpoint), or reopening it.
import { useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, DialogBody, DialogFrame, FieldLabel, Textarea } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { ClosingFooter, closeDialog } from "../../frame/controls/closingFooter";
import { withErrorToast } from "../../frame/app/actions";
import { finishLabels, type FinishValue } from "../../frame/shared/vocabulary";
import { classNames } from "../../frame/shared/classNames";
import { useDataStore } from "../../frame/store/dataStore";
import { flushAll } from "../../frame/store/flushRegistry";
import { toast } from "../../frame/ui/toast";

export const finishPrompts: Readonly<Record<FinishValue, string>> = {
  completed: "What came of it? What did you learn?",
  abandoned: "Why are you dropping it? Anything worth remembering?",
};

/** What `context_finish` is sent: the one trimmed text is both the outcome and the checkpoint's note. */
export function finishInput(how: FinishValue, text: string) {
  const trimmed = text.trim();
  return { how, outcome: trimmed, checkpoint_note: trimmed };
}

export function finishedToast(how: FinishValue): string {
  return `Marked ${finishLabels[how].label.toLowerCase()}. Checkpoint saved. It is in Knowledge.`;
}

export function FinishContextDialog({ contextId, how }: DialogFields<"finish">) {
  const title = useDataStore((s) => s.contexts.find((c) => c.id === contextId)?.title);
  const [choice, setChoice] = useState<FinishValue>(how === "abandoned" ? "abandoned" : "completed");
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const reopen = how === "reopen";

  const confirm = async () => {
    if (busy) return;
    setBusy(true);
    await flushAll();
    const done = await withErrorToast(async () => {
      if (reopen) await CommandClient.context.reopen(contextId);
      else await CommandClient.context.finish(contextId, finishInput(choice, text));
      return true;
    });
    setBusy(false);
    if (!done) return;
    toast.info(reopen ? "Reopened. It is back in your list." : finishedToast(choice));
    closeDialog();
  };

  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && closeDialog()}
      title={reopen ? "Reopen" : "Finish this context"}
      description={typeof title === "string" ? title : undefined}
    >
      <DialogBody>
        {reopen ? (
          <p className="text-[13px] text-muted-foreground">
            It goes back into your list, to work on again. What came of it and its history stay as they are.
          </p>
        ) : (
          <>
            <div className="mb-4 space-y-1.5" role="radiogroup">
              {(["completed", "abandoned"] as const).map((value) => {
                const label = finishLabels[value];
                const chosen = choice === value;
                return (
                  <button
                    key={value}
                    type="button"
                    role="radio"
                    aria-checked={chosen}
                    data-choice={value}
                    onClick={() => setChoice(value)}
                    className={classNames(
                      "flex w-full items-center gap-2.5 rounded-md border px-3 py-2 text-left",
                      chosen ? "border-accent bg-accent/10" : "border-transparent hover:bg-muted",
                    )}
                  >
                    <span className={classNames("h-2 w-2 shrink-0 rounded-full", label.dot)} aria-hidden="true" />
                    <span className="text-[13.5px] font-medium">{label.label}</span>
                    <span className="text-[12px] text-muted-foreground">{label.hint}</span>
                  </button>
                );
              })}
            </div>
            <FieldLabel htmlFor="mor-finish-text" hint="saved with the checkpoint">
              {finishPrompts[choice]}
            </FieldLabel>
            <Textarea id="mor-finish-text" data-autofocus="" value={text} onChange={(event) => setText(event.target.value)} />
          </>
        )}
      </DialogBody>
      <ClosingFooter>
        <Button variant="default" disabled={busy} onClick={() => void confirm()}>
          {reopen ? "Reopen" : choice === "completed" ? "Complete" : "Abandon"}
        </Button>
      </ClosingFooter>
    </DialogFrame>
  );
}
