// The "More" menu of a thought and its two kind toggles.
import { Button, MenuItem, MenuLabel, MenuSeparator } from "../../frame/controls";
import { LazyMenu as Menu } from "../../frame/controls/LazyMenu";
import { markKinds, kindLabels, isMarkedKind } from "../../frame/shared/vocabulary";
import { plural } from "../../frame/shared/format";
import { uiStore } from "../../frame/ui/uiStore";
import { ThoughtNotebookItems } from "../notebookPickers";
import { editDrafts } from "../../frame/stream/editDrafts";
import { thoughtActions } from "./thoughtActions";
import type { ThoughtEntry } from "../../frame/stream/thoughtTypes";

export interface ThoughtMenuProps {
  entry: ThoughtEntry;
  contextId: string;
  below: number;
  answers: number;
  nested: boolean;
  onAnswer: () => void;
  onAddBelow: () => void;
}

export function deleteLabel(below: number, notebooks: boolean): string {
  if (below > 0) return `Delete (and ${plural(below, "thought")} below)`;
  return notebooks ? "Delete (its notebooks are kept)" : "Delete";
}

/**
 * Runs a menu item that opens a field (an editor, an answer) once the menu has let go of the
 * keyboard: opened at once, the field would take the focus while the closing menu still holds
 * it, and the focus would go back to the menu's button.
 */
export function afterMenuCloses(open: () => void): void {
  setTimeout(open);
}

export const editFromMenu = (entry: ThoughtEntry) => afterMenuCloses(() => editDrafts.start(entry));

export function ThoughtMenu({ entry, contextId, below, answers, nested, onAnswer, onAddBelow }: ThoughtMenuProps) {
  const e = entry;
  const moved = e.moved_to !== null;
  const edit = () => editFromMenu(e);
  const trigger = (
    <Button variant="ghost" size="icon" aria-label="Note actions" title="More">
      ⋯
    </Button>
  );
  if (moved)
    return (
      <Menu trigger={trigger} aria-label="Note actions">
        <MenuItem onSelect={() => void thoughtActions.restoreMoved(e.id)}>Restore here</MenuItem>
        <MenuItem onSelect={edit}>Edit</MenuItem>
        <MenuSeparator />
        <MenuItem danger onSelect={() => void thoughtActions.remove(e.id)}>
          {deleteLabel(below, false)}
        </MenuItem>
      </Menu>
    );
  const plain = e.kind === "thought" || e.kind === "observation";
  return (
    <Menu trigger={trigger} aria-label="Note actions">
      <MenuItem onSelect={edit}>Edit</MenuItem>
      {e.kind === "question" && (
        <MenuItem onSelect={() => afterMenuCloses(onAnswer)}>{answers > 0 ? "Add another answer" : "Answer"}</MenuItem>
      )}
      {nested && <MenuItem onSelect={() => afterMenuCloses(onAddBelow)}>Add thought below</MenuItem>}
      {plain && (
        <MenuItem onSelect={() => void thoughtActions.setConsidered(e.id, !e.considered)}>
          {e.considered ? "Not addressed" : "Addressed"}
        </MenuItem>
      )}
      <MenuSeparator />
      <MenuLabel>Mark as (optional)</MenuLabel>
      {markKinds.map((kind) => (
        <MenuItem key={kind} onSelect={() => void thoughtActions.setKind(e.id, kind)}>
          {kindLabels[kind].label}
        </MenuItem>
      ))}
      {isMarkedKind(e.kind) && (
        <MenuItem onSelect={() => void thoughtActions.setKind(e.id, "thought")}>Plain note</MenuItem>
      )}
      <MenuSeparator />
      <ThoughtNotebookItems thought={e} />
      <MenuSeparator />
      <MenuItem
        onSelect={() =>
          uiStore.getState().openDialog({ type: "move-note", entryId: e.id, label: e.body, fromContextId: contextId })
        }
      >
        Move to another context…
      </MenuItem>
      <MenuItem
        onSelect={() =>
          uiStore.getState().openDialog({ type: "link", subject: { type: "entry", id: e.id, label: e.body } })
        }
      >
        Connect…
      </MenuItem>
      <MenuSeparator />
      <MenuItem danger onSelect={() => void thoughtActions.remove(e.id)}>
        {deleteLabel(below, (e.explorations ?? []).length > 0)}
      </MenuItem>
    </Menu>
  );
}

/** "This is a question" / "This is something to do", or "Plain note again" when it already is. */
export function KindToggles({ entry }: { entry: ThoughtEntry }) {
  const toggle = (kind: "question" | "action", on: string) => (
    <Button
      variant="ghost"
      size="icon"
      aria-label={kind === "question" ? "Toggle question" : "Toggle action"}
      title={entry.kind === kind ? "Plain note again" : on}
      aria-pressed={entry.kind === kind}
      onClick={() => void thoughtActions.setKind(entry.id, entry.kind === kind ? "thought" : kind)}
    >
      {kind === "question" ? "?" : "☐"}
    </Button>
  );
  return (
    <>
      {toggle("question", "This is a question")}
      {toggle("action", "This is something to do")}
    </>
  );
}
