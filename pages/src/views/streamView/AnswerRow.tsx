// One answer under its question: its text, edited in place, and its menu.
import { memo } from "react";
import { useStore } from "zustand";
import { Button, MenuItem } from "../../frame/controls";
import { LazyMenu as Menu } from "../../frame/controls/LazyMenu";
import { editDrafts } from "../../frame/stream/editDrafts";
import { NotebooksChip, ThoughtNotebookItems } from "../notebookPickers";
import { PromptSelectToggle, useSelectingIn } from "../promptBuilder";
import { thoughtActions } from "./thoughtActions";
import { editFromMenu } from "./ThoughtMenu";
import { ThoughtEditor } from "./ThoughtEditor";
import { ThoughtText } from "./ThoughtText";
import type { ThoughtEntry } from "../../frame/stream/thoughtTypes";

export const AnswerRow = memo(function AnswerRow({ entry }: { entry: ThoughtEntry }) {
  const selecting = useSelectingIn(entry.context_id);
  const editing = useStore(editDrafts.store, (s) => s[entry.id] !== undefined);
  const moved = entry.moved_to !== null;
  const notebooks = (entry.explorations ?? []).length > 0;
  return (
    <div className="group/answer relative py-0.5" data-entry={entry.id} data-answer="">
      <div className={"min-w-0" + (moved ? " text-muted-foreground line-through" : "") + (selecting ? " pr-[calc(1.5rem_+_5.75em)]" : "")} data-row-text="">
        {editing ? (
          <ThoughtEditor id={entry.id} body={entry.body} />
        ) : (
          <ThoughtText
            entryId={entry.id}
            body={entry.body}
            highlights={entry.highlights}
            onEdit={() => editDrafts.start(entry)}
          />
        )}
        <NotebooksChip thought={entry} />
      </div>
      {selecting ? (
        <div className="absolute right-0 top-0 rounded-md bg-surface">
          <PromptSelectToggle id={entry.id} />
        </div>
      ) : (
        /* Over the end of the answer's first line while pointed at or focused; it takes no room from the text. */
        <div className="absolute right-0 top-0 rounded-md border border-border bg-surface opacity-0 shadow-sm group-hover/answer:opacity-100 group-focus-within/answer:opacity-100">
          <Menu
            aria-label="Answer actions"
            trigger={
              <Button variant="ghost" size="icon" aria-label="Answer actions">
                ⋯
              </Button>
            }
          >
            <MenuItem onSelect={() => editFromMenu(entry)}>Edit</MenuItem>
            {!moved && <ThoughtNotebookItems thought={entry} />}
            <MenuItem danger onSelect={() => void thoughtActions.remove(entry.id)}>
              {notebooks ? "Delete answer (its notebooks are kept)" : "Delete answer"}
            </MenuItem>
          </Menu>
        </div>
      )}
    </div>
  );
});
