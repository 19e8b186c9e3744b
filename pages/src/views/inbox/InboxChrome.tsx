// The parts of the Inbox around its trees: the "In progress" chips, the key hints and the selection bar.
import { Button, KeyBox } from "../../frame/controls";
import { StarIcon } from "../../frame/shared/listIcons";
import { ArchiveBoxIcon } from "../../frame/shared/lineIcons";
import { XIcon } from "../../frame/shared/icons";
import { keyLabel } from "../../frame/ui/platform";
import { taskLabel, taskStep, walkTree, type TaskNode, type TaskStep, type TaskTree } from "./taskModel";

export function InProgressChips({ tree, onShow }: { tree: TaskTree; onShow(node: TaskNode): void }) {
  const going = walkTree(tree).filter((n) => taskStep(n.view) === "in_progress");
  if (going.length === 0) return null;
  return (
    <div data-in-progress="" className="mb-4">
      <div className="label px-1 pb-1.5">In progress</div>
      <div className="flex flex-wrap gap-1.5">
        {going.map((node) => (
          <button
            key={node.id}
            type="button"
            title="Show this task"
            data-chip={node.id}
            className="inline-flex max-w-full items-center gap-1.5 rounded-full border border-border bg-surface px-2.5 py-1 text-[12px] hover:bg-muted"
            onClick={() => onShow(node)}
          >
            <span className="inline-block h-2 w-2 shrink-0 rounded-[2px] bg-warn" />
            <span className="truncate">{taskLabel(node.view)}</span>
            {node.parent && <span className="shrink-0 text-muted-foreground">in {taskLabel(node.parent.view)}</span>}
          </button>
        ))}
      </div>
    </div>
  );
}

const kHints: [string[], string][] = [
  [["j", "k"], " move"],
  [["Space"], " next state"],
  [["a"], " subtask"],
  [["e"], " edit"],
  [["Ctrl+↑", "Ctrl+↓"], " reorder"],
  [["Ctrl+]", "Ctrl+["], " nest / un-nest"],
  [["p"], " ★"],
  [["f"], " file"],
  [["n"], " new context"],
  [["x"], " archive"],
  [["Del"], " delete"],
];

export function KeyHints() {
  return (
    <div data-key-hints="" className="flex flex-wrap items-center gap-x-3 gap-y-1 text-[11.5px] text-muted-foreground">
      {kHints.map(([keys, label]) => (
        <span key={label} className="inline-flex items-center gap-0.5">
          {keys.map((k) => (
            <KeyBox key={k}>{keyLabel(k)}</KeyBox>
          ))}
          <span>{label}</span>
        </span>
      ))}
    </div>
  );
}

export interface SelectionBarProps {
  count: number;
  onStep(step: TaskStep): void;
  onStar(): void;
  onMoveUnder(): void;
  onArchive(): void;
  onDelete(): void;
  onClear(): void;
}

export function SelectionBar({ count, onStep, onStar, onMoveUnder, onArchive, onDelete, onClear }: SelectionBarProps) {
  return (
    <div data-selection-bar="" className="flex items-center gap-1.5 text-[12.5px]">
      <span className="mr-1 font-medium tabular-nums">{count} selected</span>
      <Button size="sm" variant="outline" onClick={() => onStep("not_started")}>
        Not done
      </Button>
      <Button size="sm" variant="outline" onClick={() => onStep("in_progress")}>
        In progress
      </Button>
      <Button size="sm" variant="outline" onClick={() => onStep("done")}>
        Done
      </Button>
      <span className="mx-1 h-4 w-px bg-border" />
      <Button size="icon" variant="ghost" title="Star or unstar (P)" aria-label="Star or unstar" onClick={onStar}>
        <StarIcon size={14} />
      </Button>
      <Button size="sm" variant="ghost" onClick={onMoveUnder}>
        {" Move under…"}
      </Button>
      <Button size="sm" variant="ghost" title="Move to the Archive (X)" onClick={onArchive}>
        <ArchiveBoxIcon size={14} />
        {" Archive"}
      </Button>
      <Button size="sm" variant="danger" onClick={onDelete}>
        {" Delete"}
      </Button>
      <span className="flex-1" />
      <Button size="icon" variant="ghost" title="Clear the selection (Esc)" aria-label="Clear the selection" onClick={onClear}>
        <XIcon size={14} />
      </Button>
    </div>
  );
}
