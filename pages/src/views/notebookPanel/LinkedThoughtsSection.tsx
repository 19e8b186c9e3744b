// The thoughts a notebook is linked to: folded to a count and the first one, or listed with their places.
import { memo } from "react";
import { Button } from "../../frame/controls";
import { firstLine } from "../../frame/notebooks/noteList";
import type { LinkedThought } from "../../frame/notebooks/notebookRecords";
import { revealLinkedThought } from "../notebookPickers";
import { unlinkThoughtFromNotebook } from "../../frame/notebooks/pageNotebooks";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { ChevronIcon, LinkIcon, UnlinkIcon } from "./notebookIcons";

export const kNoLinkedThoughts = "No linked thoughts. Link one to keep this notebook beside where the idea came from.";
export const kUnlinkedNotice = "Unlinked. The thought is unchanged.";

/** Where a linked thought stands: its context, its kind unless plain, and why it may not be shown. */
export function linkedThoughtPlace(thought: LinkedThought): string {
  const parts = [thought.context_title];
  if (thought.kind !== "thought") parts.push(thought.kind);
  const state = thought.context_deleted
    ? "its context was deleted"
    : thought.deleted
      ? "deleted"
      : thought.context_archived
        ? "in the Archive"
        : null;
  if (state) parts.push(state);
  return parts.join(" · ");
}

const unavailable = (t: LinkedThought) => t.deleted || t.context_deleted || t.context_archived;

export const LinkedThoughtsSection = memo(function LinkedThoughtsSection({
  notebookId,
  thoughts,
  title,
  open,
  onOpenChange,
}: {
  notebookId: string;
  thoughts: LinkedThought[];
  /** The notebook's name as shown. */
  title: string;
  open: boolean;
  onOpenChange(open: boolean): void;
}) {
  const link = () => uiStore.getState().openDialog({ type: "link-thought", notebookId, title });
  const linkButton = (
    <Button variant="ghost" size="sm" onClick={link}>
      <LinkIcon size={13} />
      Link a thought
    </Button>
  );
  return (
    <section aria-label="Linked thoughts" className="shrink-0 px-3 pb-2 text-[12.5px]" data-linked-thoughts="">
      {thoughts.length === 0 ? (
        <div className="flex items-center gap-2 text-muted-foreground">
          <span className="min-w-0 flex-1">{kNoLinkedThoughts}</span>
          {linkButton}
        </div>
      ) : (
        <>
          <div className="flex items-center gap-2">
            <button
              type="button"
              aria-expanded={open}
              className="flex min-w-0 flex-1 items-center gap-1.5 text-left text-muted-foreground hover:text-foreground"
              onClick={() => onOpenChange(!open)}
            >
              <ChevronIcon size={12} className={open ? "rotate-90" : undefined} />
              {/* In a narrow panel the first line gives way; the label stays on one line. */}
              <span className="shrink-0 whitespace-nowrap font-medium text-foreground">Linked thoughts</span>
              <span>{thoughts.length}</span>
              {!open && <span className="min-w-0 truncate">{firstLine(thoughts[0].body) || "(no text)"}</span>}
            </button>
            {linkButton}
          </div>
          {open && (
            <ul className="mt-1 max-h-40 space-y-0.5 overflow-y-auto">
              {thoughts.map((thought) => (
                <li key={thought.id} className="group flex items-start gap-1 rounded-md hover:bg-muted/60">
                  <button
                    type="button"
                    className="min-w-0 flex-1 px-2 py-1 text-left"
                    title={unavailable(thought) ? "This thought cannot be shown right now" : "Go to the thought"}
                    onClick={() => void revealLinkedThought(thought)}
                  >
                    <span className="block truncate text-foreground">{firstLine(thought.body) || "(no text)"}</span>
                    <span className="block truncate text-[11.5px] text-muted-foreground">{linkedThoughtPlace(thought)}</span>
                  </button>
                  <Button
                    variant="ghost"
                    size="icon"
                    aria-label="Unlink this thought"
                    title="Unlink (the thought and the notebook stay as they are)"
                    onClick={() =>
                      void unlinkThoughtFromNotebook(notebookId, thought.id).then((done) => done && toast.info(kUnlinkedNotice))
                    }
                  >
                    <UnlinkIcon size={13} />
                  </Button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
});
