// The notes as a tree beside the note pane: fold, select, add inside, and move with Alt+arrows.
import type { KeyboardEvent } from "react";
import { Button } from "../controls";
import {
  moveAmongSiblings,
  moveIntoNoteAbove,
  moveOutALevel,
  noteTitleOf,
  type NoteRow,
} from "../notebooks/noteList";
import type { NoteDraft } from "../notebooks/notebookRecords";
import { classNames } from "../shared/classNames";
import { ChevronIcon, PlusSmallIcon } from "./notebookIcons";
import type { NotebookActions } from "./NotebookView";

export const kMoveHint = "Alt+arrows move it";

interface NotesTreeProps {
  rows: NoteRow<NoteDraft>[];
  notes: NoteDraft[];
  selectedId: string | null;
  actions: NotebookActions;
}

export function NotesTree({ rows, notes, selectedId, actions }: NotesTreeProps) {
  const onRowKey = (event: KeyboardEvent, row: NoteRow<NoteDraft>, at: number) => {
    if (event.ctrlKey || event.metaKey) return;
    const id = row.note.id;
    const take = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    if (event.altKey) {
      const target =
        event.key === "ArrowUp"
          ? moveAmongSiblings(notes, id, -1)
          : event.key === "ArrowDown"
            ? moveAmongSiblings(notes, id, 1)
            : event.key === "ArrowRight"
              ? moveIntoNoteAbove(notes, id)
              : event.key === "ArrowLeft"
                ? moveOutALevel(notes, id)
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
        selectRow(rows[at - 1]);
        break;
      case "ArrowDown":
        take();
        selectRow(rows[at + 1]);
        break;
      case "ArrowRight":
        take();
        if (row.children > 0 && !row.open) actions.toggleFolded(id);
        else if (row.open) selectRow(rows[at + 1]);
        break;
      case "ArrowLeft": {
        take();
        if (row.open) actions.toggleFolded(id);
        else if (row.depth > 0) {
          const parent = rows.slice(0, at).reverse().find((r) => r.depth === row.depth - 1);
          selectRow(parent);
        }
        break;
      }
    }
  };

  return (
    <div className="flex w-56 shrink-0 flex-col border-r border-border">
      <div role="tree" aria-label="Notes" className="min-h-0 flex-1 overflow-y-auto py-1">
        {rows.map((row, at) => {
          const title = noteTitleOf(row.note);
          const selected = row.note.id === selectedId;
          return (
            <div
              key={row.note.id}
              role="treeitem"
              aria-level={row.depth + 1}
              aria-selected={selected}
              aria-expanded={row.children > 0 ? row.open : undefined}
              data-note-row={row.note.id}
              className={classNames(
                "group flex h-7 items-center gap-0.5 pr-1 text-[13px]",
                selected ? "bg-muted text-foreground" : "text-muted-foreground hover:bg-muted/60",
              )}
              style={{ paddingLeft: 4 + row.depth * 12 }}
            >
              {row.children > 0 ? (
                <button
                  type="button"
                  tabIndex={-1}
                  className="flex h-5 w-5 shrink-0 items-center justify-center rounded hover:bg-surface"
                  aria-label={row.open ? "Close the notes inside" : "Show the notes inside"}
                  title={row.open ? "Close the notes inside" : "Show the notes inside"}
                  onClick={() => actions.toggleFolded(row.note.id)}
                >
                  <ChevronIcon size={12} className={row.open ? "rotate-90 transition-transform" : "transition-transform"} />
                </button>
              ) : (
                <span className="w-5 shrink-0" />
              )}
              <button
                type="button"
                data-note-title=""
                tabIndex={selected ? 0 : -1}
                className="min-w-0 flex-1 truncate rounded px-1 text-left outline-none focus-visible:ring-2 focus-visible:ring-ring/40"
                title={`${title}\n${kMoveHint}`}
                onClick={() => actions.select(row.note.id)}
                onKeyDown={(e) => onRowKey(e, row, at)}
              >
                {title}
              </button>
              <button
                type="button"
                tabIndex={-1}
                className="flex h-5 w-5 shrink-0 items-center justify-center rounded opacity-0 hover:bg-surface focus:opacity-100 group-hover:opacity-100"
                aria-label="New note inside this one"
                title="New note inside this one"
                onClick={() => actions.createNote(row.note.id)}
              >
                <PlusSmallIcon size={12} />
              </button>
            </div>
          );
        })}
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
