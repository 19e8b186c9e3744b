// "Next" and "State": one line each, saved as they are typed, shown when they hold something,
// when the details are open, or while being typed in.
import { memo, useState, type ClipboardEvent } from "react";
import { useEnvironmentStore } from "../../frame/app/environmentStore";
import { blurOnEnter } from "./TitleInput";
import type { AutosaveField } from "./fieldAutosave";
import { useContextAutosave } from "./useContextAutosave";

/** Line feeds typed or pasted into a one-line field become spaces. */
export function oneLine(text: string): string {
  return text.replace(/\r\n|[\r\n]/g, " ");
}

/** A one-line input drops pasted line feeds by itself; they become spaces here instead. */
function pasteOnOneLine(event: ClipboardEvent<HTMLInputElement>, onChange: (text: string) => void): void {
  const pasted = event.clipboardData.getData("text/plain");
  if (!/[\r\n]/.test(pasted)) return;
  event.preventDefault();
  const input = event.currentTarget;
  const start = input.selectionStart ?? input.value.length;
  const end = input.selectionEnd ?? start;
  const inserted = oneLine(pasted);
  onChange(input.value.slice(0, start) + inserted + input.value.slice(end));
  const caret = start + inserted.length;
  requestAnimationFrame(() => input.setSelectionRange(caret, caret));
}

interface FieldProps {
  contextId: string;
  field: AutosaveField;
  stored: string;
  label: string;
  placeholder: string;
  all: boolean;
}

function OneLineField({ contextId, field, stored, label, placeholder, all }: FieldProps) {
  const saver = useContextAutosave(contextId, field, stored);
  const [focused, setFocused] = useState(false);
  if (!all && stored === "" && saver.text === "" && !focused) return null;
  return (
    <label className="flex min-w-0 flex-1 items-center gap-2 text-[12.5px]">
      <span className="label w-10 shrink-0">{label}</span>
      <input
        type="text"
        value={saver.text}
        placeholder={placeholder}
        data-autosave={saver.state}
        data-field={field}
        onChange={(event) => saver.onChange(oneLine(event.target.value))}
        onPaste={(event) => pasteOnOneLine(event, saver.onChange)}
        onKeyDown={blurOnEnter}
        onFocus={() => setFocused(true)}
        onBlur={() => {
          setFocused(false);
          void saver.flush();
        }}
        className="min-w-0 flex-1 rounded-md border border-transparent bg-transparent px-1.5 py-0.5 text-foreground outline-none placeholder:text-muted-foreground/70 hover:border-border focus:border-accent"
      />
    </label>
  );
}

export interface NextAndStateProps {
  contextId: string;
  next: string;
  state: string;
  /** The details are open: both fields show, empty or not. */
  all: boolean;
}

export const NextAndStateFields = memo(function NextAndStateFields({ contextId, next, state, all }: NextAndStateProps) {
  const tutorial = useEnvironmentStore((s) => s.env?.tutorial === true);
  if (tutorial) return null;
  return (
    <div className="@container mt-1">
      <div className="flex flex-col gap-0.5 @[34rem]:flex-row @[34rem]:gap-4" data-next-and-state="">
        <OneLineField contextId={contextId} field="next_action" stored={next} label="Next" placeholder="optional · what you'll do next" all={all} />
        <OneLineField contextId={contextId} field="current_state" stored={state} label="State" placeholder="optional · where things stand" all={all} />
      </div>
    </div>
  );
});
