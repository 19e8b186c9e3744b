// Choosing what the AI should do with the selected thoughts, then editing and copying the whole
// prompt. Nothing of it is stored: the text lives only while the dialog is open.
import { useRef, useState } from "react";
import { Button, DialogBody, DialogFooter, DialogFrame, Textarea } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { copyRefusedNotice, copyText, kCopiedNotice } from "./copyText";
import { isOffered, promptSettingsStore, usePromptSettings } from "./promptSettings";
import { assemblePrompt, type PromptChoice } from "./thoughtsText";

const kChoosingText =
  "What should the AI do with the selected thoughts? An action adds its instruction to your default one; Default adds none. You can edit the whole prompt before copying.";

function promptDescription(choice: PromptChoice): string {
  const lead =
    choice.kind === "action" ? `With “${choice.name}”.` : choice.kind === "custom" ? "With your own instruction." : "Default: no action added.";
  return `${lead} Edit it if you like, then copy it into the tool you want to use. It is not saved.`;
}

interface Built {
  choice: PromptChoice;
  assembled: string;
  text: string;
}

export function BuildPromptDialog({ thoughts }: DialogFields<"build-prompt">) {
  const actions = usePromptSettings((s) => s.actions).filter(isOffered);
  const [built, setBuilt] = useState<Built | null>(null);
  const [customOpen, setCustomOpen] = useState(false);
  const [custom, setCustom] = useState("");
  const area = useRef<HTMLTextAreaElement>(null);
  const close = () => uiStore.getState().closeDialog();

  const build = (choice: PromptChoice) => {
    const assembled = assemblePrompt(promptSettingsStore.getState().instruction, choice, thoughts);
    setBuilt({ choice, assembled, text: assembled });
  };
  const copy = async () => {
    if (!built) return;
    if (await copyText(built.text)) {
      toast.info(kCopiedNotice);
      return;
    }
    area.current?.focus();
    area.current?.select();
    toast.error(copyRefusedNotice());
  };

  return (
    <DialogFrame
      open
      onOpenChange={(open) => {
        if (!open) close();
      }}
      keepOnOutsideClick
      title={built ? "Prompt" : "Build prompt"}
      description={built ? promptDescription(built.choice) : kChoosingText}
      className="max-w-[40rem]"
    >
      {built ? (
        <>
          <DialogBody>
            <Textarea
              ref={area}
              aria-label="Prompt text"
              spellCheck={false}
              autoFocus
              data-autofocus=""
              className="h-[50vh] resize-none p-2 font-mono text-[12.5px]"
              value={built.text}
              onChange={(e) => setBuilt({ ...built, text: e.target.value })}
              data-prompt-text=""
            />
          </DialogBody>
          <DialogFooter>
            <Button size="sm" variant="ghost" className="mr-auto" onClick={() => setBuilt(null)}>
              {built.text !== built.assembled ? "Discard edits and change action" : "Change action"}
            </Button>
            <Button size="sm" onClick={close}>
              Close
            </Button>
            <Button size="sm" variant="default" disabled={built.text.trim() === ""} onClick={() => void copy()} data-prompt-copy="">
              Copy prompt
            </Button>
          </DialogFooter>
        </>
      ) : (
        <>
          <DialogBody className="flex flex-col gap-2">
            {actions.map((action, i) => (
              <button
                key={action.id}
                type="button"
                className="rounded-lg border border-border p-2.5 text-left hover:bg-muted"
                data-autofocus={i === 0 && !customOpen ? "" : undefined}
                data-prompt-action={action.id}
                onClick={() => build({ kind: "action", name: action.name.trim(), instruction: action.instruction })}
              >
                <span className="block text-[13.5px] font-medium">{action.name}</span>
                <span className="line-clamp-2 text-[12px] text-muted-foreground">{action.instruction}</span>
              </button>
            ))}
            <button
              type="button"
              aria-expanded={customOpen}
              className="rounded-lg border border-dashed border-border p-2.5 text-left hover:bg-muted"
              data-autofocus={actions.length === 0 && !customOpen ? "" : undefined}
              onClick={() => setCustomOpen(!customOpen)}
            >
              <span className="block text-[13.5px] font-medium">Custom</span>
              <span className="text-[12px] text-muted-foreground">Write your own instruction for this prompt.</span>
            </button>
            {customOpen && (
              <div className="flex flex-col gap-2">
                <Textarea
                  aria-label="Your instruction"
                  placeholder="What should the AI do with these thoughts?"
                  autoFocus
                  className="min-h-20 p-2"
                  value={custom}
                  onChange={(e) => setCustom(e.target.value)}
                />
                <Button size="sm" variant="default" className="self-end" disabled={custom.trim() === ""} onClick={() => build({ kind: "custom", instruction: custom })}>
                  Use this instruction
                </Button>
              </div>
            )}
          </DialogBody>
          <DialogFooter>
            <Button
              size="sm"
              variant="ghost"
              className="mr-auto"
              onClick={() => uiStore.getState().openDialog({ type: "settings", section: "build-prompt" })}
            >
              Customize…
            </Button>
            <Button size="sm" onClick={close}>
              Close
            </Button>
            <Button size="sm" variant="default" title="Your default instruction and the selected thoughts, without an action" onClick={() => build({ kind: "default" })}>
              Default
            </Button>
          </DialogFooter>
        </>
      )}
    </DialogFrame>
  );
}
