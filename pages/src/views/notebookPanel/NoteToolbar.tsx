// Above the note: its title, whether it is saved, write or read, and the note's menu.
import { memo, useCallback, useRef, type RefObject } from "react";
import { Button, Menu, MenuItem, MenuSeparator } from "../../frame/controls";
import {
  moveAmongSiblings,
  moveIntoNoteAbove,
  moveOutALevel,
  moveTargets,
  noteTitleOf,
  type NoteRow,
} from "../../frame/notebooks/noteList";
import { isDirty, type NoteDraft } from "../../frame/notebooks/notebookRecords";
import { editNoteDraft, saveNoteDraft } from "../../frame/notebooks/pageNotebooks";
import { classNames } from "../../frame/shared/classNames";
import { DotsIcon } from "./notebookIcons";
import type { NotebookActions } from "./noteViewActions";
import type { NoteMode } from "./panelState";

const kModes: { mode: NoteMode; label: string; title: string }[] = [
  { mode: "write", label: "Write", title: "Write the Markdown (Ctrl+E)" },
  { mode: "read", label: "Read", title: "Read it as it renders (Ctrl+E)" },
];

interface NoteToolbarProps {
  notebookId: string;
  note: NoteDraft;
  notes: NoteDraft[];
  rows: NoteRow<NoteDraft>[];
  mode: NoteMode;
  narrow: boolean;
  actions: NotebookActions;
  editor: RefObject<HTMLTextAreaElement | null>;
}

type MoveKind = "up" | "down" | "into" | "out";

interface NoteMenuProps {
  id: string;
  up: boolean;
  down: boolean;
  into: boolean;
  out: boolean;
  moveTo: boolean;
  actions: NotebookActions;
  onMove(how: MoveKind): void;
}

// Its items change with the tree, not with the text: typing does not draw it again.
const NoteMenu = memo(function NoteMenu({ id, up, down, into, out, moveTo, actions, onMove }: NoteMenuProps) {
  return (
    <Menu
      aria-label="Note menu"
      trigger={
        <Button variant="ghost" size="icon" aria-label="Note menu" title="Note menu">
          <DotsIcon />
        </Button>
      }
    >
      <MenuItem onSelect={() => actions.createNote(id)}>New note inside this one</MenuItem>
      <MenuSeparator />
      {up && <MenuItem onSelect={() => onMove("up")}>Move up</MenuItem>}
      {down && <MenuItem onSelect={() => onMove("down")}>Move down</MenuItem>}
      {into && <MenuItem onSelect={() => onMove("into")}>Move inside the note above</MenuItem>}
      {out && <MenuItem onSelect={() => onMove("out")}>Move out a level</MenuItem>}
      {moveTo && <MenuItem onSelect={() => actions.askMove(id)}>Move to…</MenuItem>}
      <MenuSeparator />
      <MenuItem danger onSelect={() => actions.askDelete(id)}>
        Delete note…
      </MenuItem>
    </Menu>
  );
});

export function NoteToolbar({ notebookId, note, notes, rows, mode, narrow, actions, editor }: NoteToolbarProps) {
  const id = note.id;
  const up = moveAmongSiblings(notes, id, -1);
  const down = moveAmongSiblings(notes, id, 1);
  const into = moveIntoNoteAbove(notes, id);
  const out = moveOutALevel(notes, id);
  const canMoveTo = moveTargets(notes, id).length > 0 || out !== null;
  const at = rows.findIndex((r) => r.note.id === id);
  const latest = useRef(notes);
  latest.current = notes;
  const onMove = useCallback(
    (how: MoveKind) => {
      const all = latest.current;
      const target =
        how === "up"
          ? moveAmongSiblings(all, id, -1)
          : how === "down"
            ? moveAmongSiblings(all, id, 1)
            : how === "into"
              ? moveIntoNoteAbove(all, id)
              : moveOutALevel(all, id);
      if (target) actions.move(id, target);
    },
    [actions, id],
  );

  return (
    // A toolbar too narrow for the title beside its controls gives the title a line of its own.
    <div className="@container/toolbar flex shrink-0 flex-wrap items-center gap-x-2 gap-y-1 border-b border-border px-3 py-1.5" data-note-toolbar="">
      {narrow && (
        <Menu
          align="start"
          aria-label="Choose a note"
          trigger={
            <Button variant="outline" size="sm" aria-label="Choose a note" title="Choose a note">
              {at + 1}/{rows.length}
            </Button>
          }
        >
          {rows.map((row) => (
            <MenuItem
              key={row.note.id}
              className={row.note.id === id ? "bg-muted" : undefined}
              onSelect={() => actions.select(row.note.id)}
            >
              <span style={{ paddingLeft: row.depth * 12 }}>{noteTitleOf(row.note)}</span>
            </MenuItem>
          ))}
          <MenuSeparator />
          <MenuItem onSelect={() => actions.createNote(null)}>New note</MenuItem>
        </Menu>
      )}
      <input
        className="min-w-0 flex-1 rounded-md border border-transparent bg-transparent px-1.5 py-0.5 text-[14px] font-medium outline-none hover:border-border focus:border-accent @max-[30rem]/toolbar:order-first @max-[30rem]/toolbar:basis-full"
        value={note.title}
        placeholder="Untitled"
        aria-label="Note title"
        onChange={(e) => editNoteDraft(notebookId, id, { title: e.target.value.replace(/\r\n|\r|\n/g, " ") })}
        onBlur={() => void saveNoteDraft(notebookId, id, true)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.nativeEvent.isComposing) {
            e.preventDefault();
            editor.current?.focus();
          }
        }}
      />
      <span className="shrink-0 text-[11.5px] text-muted-foreground" data-save-state="">
        {isDirty(note) || note.saving ? "Saving…" : "Saved"}
      </span>
      <div role="group" aria-label="Write or read" className="flex shrink-0 rounded-md border border-border p-0.5">
        {kModes.map((m) => (
          <button
            key={m.mode}
            type="button"
            aria-pressed={mode === m.mode}
            title={m.title}
            className={classNames(
              "h-6 rounded px-2 text-[12px]",
              mode === m.mode ? "bg-muted text-foreground" : "text-muted-foreground hover:text-foreground",
            )}
            onClick={() => actions.setMode(m.mode)}
          >
            {m.label}
          </button>
        ))}
      </div>
      {narrow && (
        <Button variant="ghost" size="sm" onClick={() => actions.createNote(null)}>
          New note
        </Button>
      )}
      <NoteMenu
        id={id}
        up={up !== null}
        down={down !== null}
        into={into !== null}
        out={out !== null}
        moveTo={canMoveTo}
        actions={actions}
        onMove={onMove}
      />
    </div>
  );
}
