// The notes as a tree beside the note pane: fold, select, add inside, and move with Alt+arrows.
import { memo, useCallback, useRef, useState, type KeyboardEvent } from "react";
import { Button } from "../../frame/controls";
import {
  moveAmongSiblings,
  moveIntoNoteAbove,
  moveOutALevel,
  noteTitleOf,
  type NoteRow,
} from "../../frame/notebooks/noteList";
import type { NoteDraft } from "../../frame/notebooks/notebookRecords";
import { classNames } from "../../frame/shared/classNames";
import { ChevronIcon, PlusSmallIcon } from "./notebookIcons";
import type { NotebookActions } from "./noteViewActions";

export const kMoveHint = "Alt+arrows move it";

interface NotesTreeProps {
  rows: NoteRow<NoteDraft>[];
  notes: NoteDraft[];
  selectedId: string | null;
  actions: NotebookActions;
}

interface TreeRowProps {
  id: string;
  title: string;
  depth: number;
  inside: number;
  open: boolean;
  selected: boolean;
  actions: NotebookActions;
  onKey(event: KeyboardEvent, id: string): void;
}

// One row, drawn again only when what it shows changes; its "add inside" button only while it is near.
const TreeRow = memo(function TreeRow({ id, title, depth, inside, open, selected, actions, onKey }: TreeRowProps) {
  const [near, setNear] = useState(false);
  return (
    <div
      role="treeitem"
      aria-level={depth + 1}
      aria-selected={selected}
      aria-expanded={inside > 0 ? open : undefined}
      data-note-row={id}
      className={classNames(
        "flex h-7 items-center gap-0.5 pr-1 text-[13px]",
        selected ? "bg-muted text-foreground" : "text-muted-foreground hover:bg-muted/60",
      )}
      style={{ paddingLeft: 4 + depth * 12 + (inside > 0 ? 0 : 20) }}
      onMouseEnter={() => setNear(true)}
      onMouseLeave={() => setNear(false)}
      onFocus={() => setNear(true)}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setNear(false);
      }}
    >
      {inside > 0 && (
        <button
          type="button"
          tabIndex={-1}
          className="flex h-5 w-5 shrink-0 items-center justify-center rounded hover:bg-surface"
          aria-label={open ? "Close the notes inside" : "Show the notes inside"}
          title={open ? "Close the notes inside" : "Show the notes inside"}
          onClick={() => actions.toggleFolded(id)}
        >
          <ChevronIcon size={12} className={open ? "rotate-90" : undefined} />
        </button>
      )}
      <button
        type="button"
        data-note-title=""
        tabIndex={selected ? 0 : -1}
        className="min-w-0 flex-1 truncate rounded px-1 text-left outline-none focus-visible:ring-2 focus-visible:ring-ring/40"
        title={`${title}\n${kMoveHint}`}
        onClick={() => actions.select(id)}
        onKeyDown={(e) => onKey(e, id)}
      >
        {title}
      </button>
      {near && (
        <button
          type="button"
          tabIndex={-1}
          className="flex h-5 w-5 shrink-0 items-center justify-center rounded hover:bg-surface"
          aria-label="New note inside this one"
          title="New note inside this one"
          onClick={() => actions.createNote(id)}
        >
          <PlusSmallIcon size={12} />
        </button>
      )}
    </div>
  );
});

export function NotesTree({ rows, notes, selectedId, actions }: NotesTreeProps) {
  const latest = useRef({ rows, notes });
  latest.current = { rows, notes };

  const onKey = useCallback(
    (event: KeyboardEvent, id: string) => {
      if (event.ctrlKey || event.metaKey) return;
      const { rows: shown, notes: all } = latest.current;
      const at = shown.findIndex((r) => r.note.id === id);
      const row = shown[at];
      if (!row) return;
      const take = () => {
        event.preventDefault();
        event.stopPropagation();
      };
      if (event.altKey) {
        const target =
          event.key === "ArrowUp"
            ? moveAmongSiblings(all, id, -1)
            : event.key === "ArrowDown"
              ? moveAmongSiblings(all, id, 1)
              : event.key === "ArrowRight"
                ? moveIntoNoteAbove(all, id)
                : event.key === "ArrowLeft"
                  ? moveOutALevel(all, id)
                  : undefined;
        if (target === undefined) return;
        take();
        if (target) actions.move(id, target);
        return;
      }
      const selectRow = (other: NoteRow<NoteDraft> | undefined) => {
        if (!other) return;
        actions.select(other.note.id);
        actions.focusRow(other.note.id);
      };
      switch (event.key) {
        case "ArrowUp":
          take();
          selectRow(shown[at - 1]);
          break;
        case "ArrowDown":
          take();
          selectRow(shown[at + 1]);
          break;
        case "ArrowRight":
          take();
          if (row.children > 0 && !row.open) actions.toggleFolded(id);
          else if (row.open) selectRow(shown[at + 1]);
          break;
        case "ArrowLeft":
          take();
          if (row.open) actions.toggleFolded(id);
          else if (row.depth > 0) selectRow(shown.slice(0, at).reverse().find((r) => r.depth === row.depth - 1));
          break;
      }
    },
    [actions],
  );

  return (
    <div className="flex w-56 shrink-0 flex-col border-r border-border">
      <div role="tree" aria-label="Notes" className="min-h-0 flex-1 overflow-y-auto py-1">
        {rows.map((row) => (
          <TreeRow
            key={row.note.id}
            id={row.note.id}
            title={noteTitleOf(row.note)}
            depth={row.depth}
            inside={row.children}
            open={row.open}
            selected={row.note.id === selectedId}
            actions={actions}
            onKey={onKey}
          />
        ))}
      </div>
      <div className="shrink-0 border-t border-border p-1.5">
        <Button variant="ghost" size="sm" className="w-full justify-start" onClick={() => actions.createNote(null)}>
          <PlusSmallIcon size={13} />
          New note
        </Button>
      </div>
    </div>
  );
}
