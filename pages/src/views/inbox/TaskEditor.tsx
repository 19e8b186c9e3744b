// A task's wording being edited in place, with the note when it was reworded elsewhere meanwhile.
import { useRef } from "react";
import { useStore } from "zustand";
import { Button, Textarea } from "../../frame/controls";
import { kTaskConflictNote, taskDrafts, type TaskDrafts } from "./taskDrafts";
import { useFocusAtEndOnMount } from "../../frame/ui/useFocusAtEndOnMount";

export interface TaskEditorProps {
  id: string;
  /** The task's wording now. */
  wording: string;
  /** Called when the editor closes by itself (Escape, a save that ended the draft). */
  onClose?: () => void;
  drafts?: TaskDrafts;
}

export function TaskEditor({ id, wording, onClose, drafts = taskDrafts }: TaskEditorProps) {
  const draft = useStore(drafts.store, (s) => s.drafts[id]);
  const box = useRef<HTMLDivElement>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  useFocusAtEndOnMount(area);
  if (!draft) return null;
  const save = async (force: boolean) => {
    await drafts.save(id, wording, force);
    if (!drafts.store.getState().drafts[id]) onClose?.();
  };
  return (
    <div ref={box} data-task-editor={id} onClick={(e) => e.stopPropagation()}>
      <Textarea
        ref={area}
        aria-label="Edit this task"
        className="min-h-8 w-full py-1 text-[13px]"
        rows={1}
        value={draft.text}
        onChange={(e) => drafts.type(id, e.target.value)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Enter" && !e.shiftKey) {
            if (e.nativeEvent.isComposing) return;
            e.preventDefault();
            void save(draft.conflict);
          } else if (e.key === "Escape") {
            e.preventDefault();
            drafts.end(id);
            onClose?.();
          }
        }}
        onBlur={(e) => {
          if (box.current?.contains(e.relatedTarget as Node | null)) return;
          void drafts.save(id, wording);
        }}
      />
      {draft.conflict && (
        <div role="alert" className="mt-1 rounded-md border border-border bg-muted/50 p-2 text-xs">
          <p>{kTaskConflictNote}</p>
          <div className="mt-1.5 flex gap-2">
            <Button size="sm" onClick={() => void save(true)}>
              Keep mine
            </Button>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                drafts.end(id);
                onClose?.();
              }}
            >
              Use the current version
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}
