// The selected note: a Markdown text area that saves as the user types, or the note as it renders.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type MutableRefObject } from "react";
import { Button } from "../../frame/controls";
import { editorFocus } from "../../frame/notebooks/focusRequests";
import { focusWhenReady } from "../../frame/notebooks/focusWhenReady";
import { applyTextEdit, editForKey } from "../../frame/notebooks/markdownKeys";
import type { NoteDraft } from "../../frame/notebooks/notebookRecords";
import { editNoteDraft, keepMyNote, saveNoteDraft, takeTheirNote } from "../../frame/notebooks/pageNotebooks";
import { useWrap } from "../settings";
import { MarkdownView } from "../streamView";
import { scheduleWorkspaceSave } from "../../frame/workspace/workspaceController";
import type { NotebookActions } from "./noteViewActions";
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

interface NoteTextAreaProps {
  noteId: string;
  notebookId: string;
  firstBody: string;
  wrap: boolean;
  setArea(node: HTMLTextAreaElement | null): void;
  onInput(body: string): void;
  onScroll(): void;
}

function onEditingKey(event: KeyboardEvent<HTMLTextAreaElement>): void {
  if (event.nativeEvent.isComposing) return;
  const area = event.currentTarget;
  const edit = editForKey(event, area.value, area.selectionStart, area.selectionEnd);
  if (!edit) return;
  event.preventDefault();
  applyTextEdit(area, edit);
}

// Drawn once per note and mode: drawing a text area again makes the page write its whole text anew.
const NoteTextArea = memo(function NoteTextArea({ noteId, notebookId, firstBody, wrap, setArea, onInput, onScroll }: NoteTextAreaProps) {
  return (
    <textarea
      ref={setArea}
      className="min-h-0 flex-1 resize-none bg-transparent px-4 py-3 font-mono text-[13.5px] leading-6 text-foreground outline-none"
      style={wrap ? undefined : { whiteSpace: "pre", overflowX: "auto" }}
      wrap={wrap ? "soft" : "off"}
      spellCheck
      defaultValue={firstBody}
      aria-label="Note text"
      placeholder={kNotePlaceholder}
      data-note-editor={noteId}
      onInput={(e) => onInput(e.currentTarget.value)}
      onBlur={() => void saveNoteDraft(notebookId, noteId, true)}
      onKeyDown={onEditingKey}
      onScroll={onScroll}
    />
  );
});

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

  // The text area holds its own value: a long note is not read back and compared on every keystroke.
  // What the store holds is put in only when it is not what the user last typed (a reload, a choice).
  const typed = useRef<string | null>(null);
  // A changing default would make the page rewrite the whole text on every keystroke.
  const [firstBody] = useState(note.body);
  useLayoutEffect(() => {
    const area = editor.current;
    if (mode !== "write" || !area || typed.current === note.body) return;
    typed.current = note.body;
    if (area.value !== note.body) area.value = note.body;
  }, [mode, note.body, editor]);

  const onScroll = useCallback(() => {
    if (!scroller.current) return;
    rememberScroll(panelId, key, scroller.current.scrollTop);
    scheduleWorkspaceSave();
  }, [panelId, key]);

  const setArea = useCallback(
    (node: HTMLTextAreaElement | null) => {
      editor.current = node;
      scroller.current = node;
    },
    [editor],
  );
  const noteId = note.id;
  const onInput = useCallback(
    (body: string) => {
      typed.current = body;
      editNoteDraft(notebookId, noteId, { body });
    },
    [notebookId, noteId],
  );

  return (
    <>
      {note.conflict && <ConflictBar notebookId={notebookId} noteId={note.id} />}
      {mode === "write" ? (
        <NoteTextArea
          noteId={note.id}
          notebookId={notebookId}
          firstBody={firstBody}
          wrap={wrap}
          setArea={setArea}
          onInput={onInput}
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
              <MarkdownView text={note.body} className="md-doc" />
            </div>
          )}
        </div>
      )}
    </>
  );
}
