// What the parts of the notebook view (its tree, toolbar and editor) are given to do.
import type { MoveTarget } from "../../frame/notebooks/noteList";
import type { NoteMode } from "./panelState";

/** What the parts of the view do to the notebook and the panel. */
export interface NotebookActions {
  select(id: string): void;
  setMode(mode: NoteMode): void;
  createNote(parent: string | null): void;
  move(id: string, target: MoveTarget): void;
  askDelete(id: string): void;
  askMove(id: string): void;
  toggleFolded(id: string): void;
  focusRow(id: string): void;
}
