// The selected note: a Markdown text area that saves as the user types, or the note as it renders.
import { useEffect, useLayoutEffect, useRef, type KeyboardEvent, type MutableRefObject } from "react";
import { Button } from "../controls";
import { editorFocus } from "../notebooks/focusRequests";
import { focusWhenReady } from "../notebooks/focusWhenReady";
import { applyTextEdit, editForKey } from "../notebooks/markdownKeys";
import type { NoteDraft } from "../notebooks/notebookRecords";
import { editNoteDraft, keepMyNote, saveNoteDraft, takeTheirNote } from "../notebooks/pageNotebooks";
import { useWrap } from "../settings/wrapStore";
import { MarkdownView } from "../streamView/MarkdownView";
import { scheduleWorkspaceSave } from "../workspace/workspaceController";
import type { NotebookActions } from "./NotebookView";
import { panelScrolls, rememberScroll, scrollKey, type NoteMode } from "./panelState";

export const kConflictText = "This note was changed elsewhere while you were writing. Nothing was overwritten.";
export const kNothingWritten = "Nothing written yet. Double-click, or press Ctrl+E, to write.";
export const kNotePlaceholder = "Write here. Markdown works: # heading, - list, - [ ] task, > quote, ``` code";

interface NoteEditorProps {
  panelId: string;
  notebookId: string;
  note: NoteDraft;
  mode: NoteMode;
  actions: NotebookActions;
  editor: MutableRefObject<HTMLTextAreaElement | null>;
}

function ConflictBar({ notebookId, noteId }: { notebookId: string; noteId: string }) {
  return (
    <div role="alert" className="flex shrink-0 flex-wrap items-center gap-2 border-b border-border bg-danger/10 px-3 py-2 text-[12.5px]" data-conflict-bar="">
      <span className="min-w-0 flex-1">{kConflictText}</span>
      <Button size="sm" variant="secondary" onClick={() => void keepMyNote(notebookId, noteId)}>
        Keep mine
      </Button>
      <Button size="sm" variant="ghost" onClick={() => void takeTheirNote(notebookId, noteId)}>
        Use the current version
      </Button>
    </div>
  );
}

export function NoteEditor({ panelId, notebookId, note, mode, actions, editor }: NoteEditorProps) {
  const wrap = useWrap();
  const scroller = useRef<HTMLElement | null>(null);
  const key = scrollKey(note.id, mode);

  // The editor is made afresh for each note and mode, so this runs once per showing.
  useLayoutEffect(() => {
    const offset = panelScrolls(panelId)?.[key];
    if (scroller.current && typeof offset === "number") scroller.current.scrollTop = offset;
  }, [panelId, key]);

  useEffect(() => {
    const area = editor.current;
    if (mode !== "write" || !area || !editorFocus.has(notebookId)) return;
    editorFocus.take(notebookId);
    return focusWhenReady(area, () => undefined);
  }, [mode, notebookId, editor]);

  const onScroll = () => {
    if (!scroller.current) return;
    rememberScroll(panelId, key, scroller.current.scrollTop);
    scheduleWorkspaceSave();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    const area = event.currentTarget;
    const edit = editForKey(event, area.value, area.selectionStart, area.selectionEnd);
    if (!edit) return;
    event.preventDefault();
    applyTextEdit(area, edit);
  };

  return (
    <>
      {note.conflict && <ConflictBar notebookId={notebookId} noteId={note.id} />}
      {mode === "write" ? (
        <textarea
          ref={(node) => {
            editor.current = node;
            scroller.current = node;
          }}
          className="min-h-0 flex-1 resize-none bg-transparent px-4 py-3 font-mono text-[13.5px] leading-6 text-foreground outline-none"
          style={wrap ? undefined : { whiteSpace: "pre", overflowX: "auto" }}
          wrap={wrap ? "soft" : "off"}
          spellCheck
          value={note.body}
          aria-label="Note text"
          placeholder={kNotePlaceholder}
          data-note-editor={note.id}
          onChange={(e) => editNoteDraft(notebookId, note.id, { body: e.target.value })}
          onBlur={() => void saveNoteDraft(notebookId, note.id, true)}
          onKeyDown={onKeyDown}
          onScroll={onScroll}
        />
      ) : (
        <div
          ref={(node) => {
            scroller.current = node;
          }}
          className="min-h-0 flex-1 overflow-y-auto px-4 py-3"
          data-note-reader={note.id}
          onScroll={onScroll}
          onDoubleClick={() => actions.setMode("write")}
        >
          {note.body.trim() === "" ? (
            <p className="text-[13px] text-muted-foreground">{kNothingWritten}</p>
          ) : (
            <div className="mx-auto max-w-[760px]">
              <MarkdownView text={note.body} className="md-document" />
            </div>
          )}
        </div>
      )}
    </>
  );
}
