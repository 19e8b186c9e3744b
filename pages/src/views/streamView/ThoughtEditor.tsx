// A thought's text being edited in place, with the notice when it changed elsewhere meanwhile.
import { useRef } from "react";
import { useStore } from "zustand";
import { Button, Textarea } from "../../frame/controls";
import { kUnsavedEditNotice, useEscapeTwice } from "../reader";
import { editDrafts, kConflictNotice, type EditDrafts } from "../../frame/stream/editDrafts";
import { useFocusAtEndOnMount } from "../../frame/ui/useFocusAtEndOnMount";

export interface ThoughtEditorProps {
  id: string;
  /** The stored text now. */
  body: string;
  drafts?: EditDrafts;
}

export function ThoughtEditor({ id, body, drafts = editDrafts }: ThoughtEditorProps) {
  const draft = useStore(drafts.store, (s) => s[id]);
  const box = useRef<HTMLDivElement>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const esc = useEscapeTwice(draft !== undefined && draft.text !== body);
  useFocusAtEndOnMount(area);
  if (!draft) return null;
  return (
    <div ref={box} data-thought-editor={id}>
      <Textarea
        ref={area}
        aria-label="Edit thought"
        className="min-h-8 w-full"
        value={draft.text}
        onChange={(e) => drafts.type(id, e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            void drafts.save(id, body);
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            if (esc.escape()) drafts.end(id);
            return;
          }
          esc.reset();
        }}
        onBlur={(e) => {
          if (box.current?.contains(e.relatedTarget as Node | null)) return;
          void drafts.save(id, body);
        }}
      />
      {esc.warning && (
        <p role="status" className="mt-0.5 text-[11px] text-muted-foreground">
          {kUnsavedEditNotice}
        </p>
      )}
      {draft.conflict && (
        <div role="alert" className="mt-1 rounded-md border border-border bg-muted/50 p-2 text-xs">
          <p>{kConflictNotice}</p>
          <div className="mt-1.5 flex gap-2">
            <Button size="sm" onClick={() => void drafts.save(id, body, true)}>
              Keep mine
            </Button>
            <Button size="sm" variant="ghost" onClick={() => drafts.end(id)}>
              Use the current version
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}
