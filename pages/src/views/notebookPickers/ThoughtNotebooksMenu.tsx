// The notebook controls of a thought or answer in the stream: its notebook button, the items
// of its "More" menu, and the chip under its text.
import { Button, MenuItem, MenuLabel, MenuSeparator } from "../../frame/controls";
import { BookIcon } from "../../frame/shared/lineIcons";
import { LazyMenu as Menu } from "../../frame/controls/LazyMenu";
import { classNames } from "../../frame/shared/classNames";
import { uiStore } from "../../frame/ui/uiStore";
import { createNotebook, openNotebook } from "./notebookActions";
import { firstLine, noteCountLabel, notebookCountLabel, notebookTitleOrUntitled, type NotebookRefLike } from "./notebookLabels";

export interface NotebookThought {
  id: string;
  body: string;
  explorations?: readonly NotebookRefLike[] | null;
}

const refsOf = (thought: NotebookThought) => thought.explorations ?? [];

export function openNotebookPicker(thought: NotebookThought): void {
  uiStore.getState().openDialog({ type: "notebook-picker", thought: { id: thought.id, label: firstLine(thought.body) } });
}

/** The button's accessible label and tooltip for none, one or several notebooks. */
export function notebookButtonTexts(refs: readonly NotebookRefLike[]): { label: string; tip: string } {
  if (refs.length === 0) return { label: "New notebook", tip: "New notebook from this thought" };
  if (refs.length === 1) return { label: "Open notebook", tip: `Open “${notebookTitleOrUntitled(refs[0].title)}”` };
  return { label: "Open a notebook of this thought", tip: `In ${refs.length} notebooks` };
}

function NotebookListItems({ refs }: { refs: readonly NotebookRefLike[] }) {
  return refs.map((ref) => (
    <MenuItem key={ref.id} tag={noteCountLabel(ref.notes)} onSelect={() => openNotebook(ref.id)}>
      <span className="max-w-[16rem] truncate">{notebookTitleOrUntitled(ref.title)}</span>
    </MenuItem>
  ));
}

export function NotebookButton({ thought }: { thought: NotebookThought }) {
  const refs = refsOf(thought);
  const { label, tip } = notebookButtonTexts(refs);
  const button = (
    <Button
      variant="ghost"
      size="icon"
      aria-label={label}
      title={tip}
      data-notebook-button=""
      className={classNames(refs.length > 0 && "text-accent")}
      onClick={refs.length > 1 ? undefined : () => (refs.length === 0 ? void createNotebook(thought.id) : openNotebook(refs[0].id))}
    >
      <BookIcon size={14} />
    </Button>
  );
  if (refs.length <= 1) return button;
  return (
    <Menu trigger={button} aria-label={label}>
      <NotebookListItems refs={refs} />
      <MenuSeparator />
      <MenuItem onSelect={() => void createNotebook(thought.id)}>New notebook from this thought</MenuItem>
      <MenuItem onSelect={() => openNotebookPicker(thought)}>Add to notebook…</MenuItem>
    </Menu>
  );
}

/** The notebook items of a thought's or an answer's "More" menu. */
export function ThoughtNotebookItems({ thought }: { thought: NotebookThought }) {
  return (
    <>
      {refsOf(thought).map((ref) => (
        <MenuItem key={ref.id} onSelect={() => openNotebook(ref.id)}>
          <span className="max-w-[16rem] truncate">Open “{notebookTitleOrUntitled(ref.title)}”</span>
        </MenuItem>
      ))}
      <MenuItem onSelect={() => void createNotebook(thought.id)}>New notebook from this thought</MenuItem>
      <MenuItem onSelect={() => openNotebookPicker(thought)}>Add to notebook…</MenuItem>
    </>
  );
}

const kChipClass =
  "mt-1 inline-flex items-center gap-1 rounded-full border border-border px-2 text-[11px] text-muted-foreground hover:text-foreground";

/** The chip under a thought's text that has notebooks. */
export function NotebooksChip({ thought }: { thought: NotebookThought }) {
  const refs = refsOf(thought);
  if (refs.length === 0) return null;
  if (refs.length === 1)
    return (
      <button
        type="button"
        className={kChipClass}
        data-notebooks-chip=""
        title={`Open “${notebookTitleOrUntitled(refs[0].title)}”`}
        onClick={() => openNotebook(refs[0].id)}
      >
        <BookIcon size={11} />
        <span>Notebook</span>
        <span>· {noteCountLabel(refs[0].notes)}</span>
      </button>
    );
  return (
    <Menu
      aria-label="Linked notebooks"
      align="start"
      trigger={
        <button
          type="button"
          className={kChipClass}
          data-notebooks-chip=""
          title={refs.map((r) => notebookTitleOrUntitled(r.title)).join("\n")}
        >
          <BookIcon size={11} />
          <span>{notebookCountLabel(refs)}</span>
        </button>
      }
    >
      <MenuLabel>Linked notebooks</MenuLabel>
      <NotebookListItems refs={refs} />
    </Menu>
  );
}
