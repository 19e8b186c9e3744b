// The one-line box under a question for an answer, or under a thought for a thought below.
import { useEffect, useRef, useState } from "react";
import { Textarea } from "../../frame/controls";
import { kUnsentTextNotice, useEscapeTwice } from "../reader";
import { MarkChip } from "../../frame/shared/MarkChip";
import { applyMarkTyping, backspaceRemovesMark, kMarkHint, markPlaceholders, type MarkedText } from "../../frame/ui/marks";

export const kAnswerHint = "Enter saves · Shift+Enter new line · Esc cancels. The question stays as you wrote it.";
export const kBelowHint = `Enter saves · Shift+Enter new line · Esc cancels · ${kMarkHint}. The thought above stays as it is.`;

export interface AnswerComposerProps {
  /** Marks mode: a typed prefix sets the new thought's kind. */
  marks?: boolean;
  onSend: (text: string, kind: string) => Promise<boolean>;
  onCancel: () => void;
}

export function AnswerComposer({ marks = false, onSend, onCancel }: AnswerComposerProps) {
  const [draft, setDraft] = useState<MarkedText>({ text: "", mark: null });
  const [sending, setSending] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  const esc = useEscapeTwice(draft.text !== "" || draft.mark !== null);
  useEffect(() => area.current?.focus(), []);
  const send = async () => {
    const text = draft.text.trim();
    if (text === "" || sending) return;
    setSending(true);
    const ok = await onSend(text, draft.mark ?? "thought");
    setSending(false);
    if (ok) setDraft({ text: "", mark: null });
  };
  const placeholder = marks ? (draft.mark ? markPlaceholders[draft.mark] : "Add a thought below…") : "Your answer…";
  return (
    <div className="mt-1" data-answer-composer={marks ? "below" : "answer"}>
      <div className="flex items-start gap-1.5">
        {marks && draft.mark && <MarkChip mark={draft.mark} onRemove={() => setDraft({ ...draft, mark: null })} />}
        <Textarea
          ref={area}
          rows={1}
          className="min-h-7 w-full resize-none"
          placeholder={placeholder}
          aria-label={marks ? "Add a thought below" : "Your answer"}
          value={draft.text}
          onChange={(e) =>
            setDraft(marks ? applyMarkTyping(draft, e.target.value) : { text: e.target.value, mark: null })
          }
          onKeyDown={(e) => {
            if (marks && backspaceRemovesMark(e.key, e.currentTarget, draft.mark)) {
              e.preventDefault();
              setDraft({ ...draft, mark: null });
            } else if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void send();
            } else if (e.key === "Escape") {
              e.preventDefault();
              e.stopPropagation();
              if (esc.escape()) onCancel();
              return;
            }
            esc.reset();
          }}
        />
      </div>
      <p className="mt-0.5 text-[11px] text-muted-foreground" role={esc.warning ? "status" : undefined}>
        {esc.warning ? kUnsentTextNotice : marks ? kBelowHint : kAnswerHint}
      </p>
    </div>
  );
}
