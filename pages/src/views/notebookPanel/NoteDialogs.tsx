// The notebook panel's own questions: deleting a note or the notebook, and moving a note elsewhere.
import { Button, DialogBody, DialogFooter, DialogFrame } from "../../frame/controls";
import { childNotes, moveTargets, noteCountLabel, noteTitleOf, type MoveTarget } from "../../frame/notebooks/noteList";
import type { NoteDraft } from "../../frame/notebooks/notebookRecords";

export type Asking = { kind: "note"; id: string } | { kind: "notebook" } | { kind: "move"; id: string };

/** The question asked before a note goes. */
export function deleteNoteText(note: NoteDraft, inside: number): string {
  const lifted =
    inside > 0 ? ` The ${noteCountLabel(inside)} inside it ${inside === 1 ? "moves" : "move"} up into its place.` : "";
  return `“${noteTitleOf(note)}” can be restored from Recently deleted.${lifted}`;
}

export function deleteNotebookText(notes: number): string {
  return `Linked thoughts stay exactly as they are. The notebook, its ${noteCountLabel(notes)} and its links can be restored from Recently deleted.`;
}

export function ConfirmDeleteDialog({
  asking,
  notes,
  onConfirm,
  onClose,
}: {
  asking: Asking;
  notes: NoteDraft[];
  onConfirm(): void;
  onClose(): void;
}) {
  const note = asking.kind === "note" ? notes.find((n) => n.id === asking.id) : undefined;
  if (asking.kind === "note" && !note) return null;
  const text = note ? deleteNoteText(note, childNotes(notes, note.id).length) : deleteNotebookText(notes.length);
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && onClose()}
      title={note ? "Delete this note?" : "Delete this notebook?"}
    >
      <DialogBody className="text-[13px]">
        <p data-delete-text="">{text}</p>
      </DialogBody>
      <DialogFooter>
        <Button variant="ghost" onClick={onClose}>
          Cancel
        </Button>
        <Button className="bg-danger text-white hover:bg-danger/90" onClick={onConfirm}>
          Delete
        </Button>
      </DialogFooter>
    </DialogFrame>
  );
}

export function MoveNoteDialog({
  noteId,
  notes,
  onMove,
  onClose,
}: {
  noteId: string;
  notes: NoteDraft[];
  onMove(id: string, target: MoveTarget): void;
  onClose(): void;
}) {
  const note = notes.find((n) => n.id === noteId);
  if (!note) return null;
  const hasParent = note.parent_id !== null && notes.some((n) => n.id === note.parent_id);
  // Last among the target's notes, the moved one not counted.
  const choose = (parent: string | null) => {
    onClose();
    onMove(noteId, { parent, index: childNotes(notes, parent).filter((n) => n.id !== noteId).length });
  };
  const row = "block w-full truncate rounded-md py-1.5 pr-2 text-left text-[13px] hover:bg-muted";
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && onClose()}
      title={`Move “${noteTitleOf(note)}”`}
      description="The notes inside it go with it."
    >
      <DialogBody className="space-y-0.5">
        {hasParent && (
          <button type="button" className={row} style={{ paddingLeft: 8 }} onClick={() => choose(null)}>
            Top level
          </button>
        )}
        {moveTargets(notes, noteId).map((target) => (
          <button
            key={target.note.id}
            type="button"
            className={row}
            style={{ paddingLeft: 8 + 14 * target.depth }}
            onClick={() => choose(target.note.id)}
          >
            {noteTitleOf(target.note)}
          </button>
        ))}
      </DialogBody>
    </DialogFrame>
  );
}
