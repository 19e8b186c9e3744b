// The "Build Prompt" section: the default instruction every built prompt starts with, and the
// actions offered when building one.
import { useEffect, useRef } from "react";
import { Button } from "../../frame/controls/Button";
import { Input, Textarea } from "../../frame/controls/Input";
import { kDefaultInstruction, promptSettingsStore, restoringChanges, usePromptSettings, type PromptAction } from "../promptBuilder";
import { NotSavedLine, SettingsSection } from "./SettingsSection";

const kHint = "text-[12px] text-muted-foreground";

function ActionBox({ action, focusName }: { action: PromptAction; focusName: boolean }) {
  const { changeAction, deleteAction } = promptSettingsStore.getState();
  const name = action.name.trim();
  const nameField = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (focusName) nameField.current?.focus();
  }, [focusName]);
  return (
    <div className="flex flex-col gap-1.5 rounded-md border border-border p-2" data-prompt-action-box={action.id}>
      <div className="flex items-center gap-2">
        <Input
          ref={nameField}
          placeholder="Name"
          aria-label="Action name"
          value={action.name}
          onChange={(e) => changeAction(action.id, { name: e.target.value })}
        />
        <Button
          size="sm"
          variant="danger"
          title="Delete this action"
          aria-label={`Delete action ${name || "without a name"}`}
          onClick={() => deleteAction(action.id)}
        >
          Delete
        </Button>
      </div>
      <Textarea
        placeholder="What should the AI do?"
        aria-label={`Instruction for ${name || "the new action"}`}
        className="min-h-16 p-2"
        value={action.instruction}
        onChange={(e) => changeAction(action.id, { instruction: e.target.value })}
      />
      {(name === "" || action.instruction.trim() === "") && (
        <p className="text-[12px] text-warn">Not offered until it has both a name and an instruction.</p>
      )}
    </div>
  );
}

export function PromptSettingsSection({ shown }: { shown: boolean }) {
  const instruction = usePromptSettings((s) => s.instruction);
  const actions = usePromptSettings((s) => s.actions);
  const saved = usePromptSettings((s) => s.saved);
  const added = useRef<string | null>(null);
  const place = useRef<HTMLDivElement>(null);
  const store = promptSettingsStore.getState();
  useEffect(() => {
    if (shown) place.current?.scrollIntoView?.({ block: "start" });
  }, [shown]);
  return (
    <div ref={place}>
      <SettingsSection title="Build Prompt" data-section="build-prompt">
        <label className="flex flex-col gap-1 text-[13px] font-medium">
          How AI should interpret my thoughts
          <span className={kHint + " font-normal"}>The default instruction: every prompt you build starts with it.</span>
          <Textarea className="min-h-24 p-2 font-normal" value={instruction} onChange={(e) => store.setInstruction(e.target.value)} />
        </label>
        {instruction.trim() === "" && <p className={kHint}>Empty: a prompt then starts with the action, if you choose one, and your thoughts.</p>}
        <Button size="sm" className="mt-1.5" disabled={instruction === kDefaultInstruction} onClick={store.restoreInstruction}>
          Restore default instruction
        </Button>
        <h4 className="mt-4 text-[13px] font-medium">Suggested actions</h4>
        <p className={kHint + " mb-2"}>Offered when you build a prompt. The one you choose adds its instruction after the default one.</p>
        <div className="flex flex-col gap-2">
          {actions.map((action) => (
            <ActionBox key={action.id} action={action} focusName={added.current === action.id} />
          ))}
          {actions.length === 0 && <p className={kHint}>No suggested actions. Custom and Default are still offered.</p>}
        </div>
        <div className="mt-2 flex gap-2">
          <Button size="sm" onClick={() => (added.current = store.addAction())}>
            Add action
          </Button>
          <Button
            size="sm"
            title="Implement, Make a plan and Clarify my thoughts come back as they were. Actions you added are kept."
            disabled={!restoringChanges(actions)}
            onClick={store.restoreActions}
          >
            Restore default actions
          </Button>
        </div>
        {!saved && <NotSavedLine />}
      </SettingsSection>
    </div>
  );
}
