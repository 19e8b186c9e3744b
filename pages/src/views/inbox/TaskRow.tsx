// One task of the Inbox: grip, expand button, step box, star, wording or editor, facts and actions.
import { memo, useState, type MouseEvent, type PointerEvent, type ReactNode } from "react";
import { Button, Menu, MenuItem, MenuLabel, MenuSeparator } from "../../frame/controls";
import { ChevronRightIcon, DotsIcon, StarIcon } from "../../frame/shared/listIcons";
import { PlusIcon } from "../../frame/shared/lineIcons";
import { classNames } from "../../frame/shared/classNames";
import { dateTimeLabel, relativeTime } from "../../frame/shared/format";
import { ProgressStepToggle, ThoughtText } from "../streamView";
import { TaskEditor } from "./TaskEditor";
import type { MovePlace } from "./taskMoves";
import { taskStep, taskWords, type SubtaskProgress, type TaskStep, type TaskView } from "./taskModel";
import { VoiceNotePlayer } from "./VoiceNotePlayer";

export type RowMenuAction = "edit" | "wording" | "move-under" | "move-out" | "file" | "new-context" | "archive" | "delete";

export interface RowHandlers {
  click(id: string, event: MouseEvent): void;
  grip(id: string, event: PointerEvent): void;
  toggle(id: string): void;
  step(id: string): void;
  star(id: string): void;
  edit(id: string): void;
  addSubtask(id: string): void;
  menu(id: string, action: RowMenuAction): void;
  transcript(id: string, text: string): Promise<boolean>;
  openContext(contextId: string): void;
  focusList(): void;
  /** Where the keyboard goes when a row's menu closes. */
  menuClosed(): void;
}

const kStepLabel: Record<TaskStep, string> = {
  not_started: "Mark in progress",
  in_progress: "Mark done",
  done: "Mark not done",
};
const kMaxIndentDepth = 8;
const kParentLine = 60;

export const rowIndent = (depth: number) => 4 + 22 * Math.min(depth, kMaxIndentDepth);

/** The first line of the parent's words, cut to 60 characters. */
export function parentLine(text: string): string {
  return taskWords(text).split("\n")[0].trim().slice(0, kParentLine);
}

function TranscriptInput({ id, onSave }: { id: string; onSave: RowHandlers["transcript"] }) {
  const [text, setText] = useState("");
  return (
    <input
      type="text"
      className="mt-1 h-7 w-full rounded-md border border-input bg-surface px-2 text-[12.5px] outline-none focus:border-accent"
      placeholder="Type what you said, then Enter…"
      aria-label="Add the text of this voice note"
      value={text}
      onClick={(e) => e.stopPropagation()}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key !== "Enter" || e.nativeEvent.isComposing || text.trim() === "") return;
        e.preventDefault();
        void onSave(id, text).then((ok) => ok && setText(""));
      }}
      data-transcript={id}
    />
  );
}

interface FactsProps {
  view: TaskView;
  top: boolean;
  expanded: boolean;
  progress: SubtaskProgress | null;
  handlers: RowHandlers;
}

function Facts({ view, top, expanded, progress, handlers }: FactsProps) {
  const { capture } = view;
  const reworded = capture.edited_text != null;
  const parts: { key: string; node: ReactNode; title?: string }[] = [];
  if (top) {
    parts.push({ key: "at", node: relativeTime(capture.created_at), title: dateTimeLabel(capture.created_at) });
    if (capture.done_at != null)
      parts.push({ key: "done", node: `· done ${relativeTime(capture.done_at)}`, title: dateTimeLabel(capture.done_at) });
  }
  if (reworded) {
    const word = capture.use_original ? "original wording" : "edited";
    parts.push({ key: "wording", node: top ? `· ${word}` : word, title: `Captured as: ${capture.raw_text ?? ""}` });
  }
  if (top && capture.parent_id && view.parent_text != null)
    parts.push({
      key: "from",
      node: `· from “${parentLine(view.parent_text)}”`,
      title: "The task it belongs under is not in the Inbox",
    });
  const during = top && typeof view.during_context_title === "string" ? view.during_context_title : null;
  const duringId = typeof capture.during_context_id === "string" ? capture.during_context_id : null;
  if (parts.length === 0 && !during && !progress) return null;
  return (
    <div className="mt-0.5 flex flex-wrap items-center gap-x-1.5 text-[11.5px] text-muted-foreground">
      {parts.map((p) => (
        <span key={p.key} title={p.title} data-fact={p.key}>
          {p.node}
        </span>
      ))}
      {during && (
        <button
          type="button"
          className="hover:text-foreground hover:underline"
          title="You were in this context when you captured it"
          onClick={(e) => {
            e.stopPropagation();
            if (duringId) handlers.openContext(duringId);
          }}
        >
          {` while in ${during}`}
        </button>
      )}
      {progress && (
        <span className="inline-flex items-center gap-1" data-progress="">
          {!expanded && progress.inProgress > 0 && (
            <span className="inline-block h-2 w-2 rounded-[2px] bg-warn" title={`${progress.inProgress} in progress`} />
          )}
          <span className="tabular-nums" title={`${progress.done} of ${progress.total} subtasks done`}>
            {progress.done}/{progress.total}
          </span>
        </span>
      )}
    </div>
  );
}

function RowMenu({ id, view, hasChildren, isSubtask, handlers }: { id: string; view: TaskView; hasChildren: boolean; isSubtask: boolean; handlers: RowHandlers }) {
  const { capture } = view;
  const run = (action: RowMenuAction) => () => setTimeout(() => handlers.menu(id, action), 0);
  return (
    <Menu
      aria-label="More actions"
      focusAfter={handlers.menuClosed}
      trigger={
        <Button size="icon" variant="ghost" title="More" aria-label="More actions" onClick={(e) => e.stopPropagation()}>
          <DotsIcon size={14} />
        </Button>
      }
    >
      {capture.text ? <MenuItem onSelect={run("edit")}>Edit</MenuItem> : null}
      {capture.edited_text != null && (
        <MenuItem onSelect={run("wording")}>{capture.use_original ? "Use edited wording" : "Use original wording"}</MenuItem>
      )}
      <MenuItem onSelect={run("move-under")}>Move under…</MenuItem>
      {isSubtask && <MenuItem onSelect={run("move-out")}>Move out one level</MenuItem>}
      <MenuSeparator />
      {hasChildren ? (
        <MenuLabel className="normal-case tracking-normal">Has subtasks, so it can’t be filed</MenuLabel>
      ) : (
        <>
          <MenuItem onSelect={run("file")}>File into a context…</MenuItem>
          <MenuItem onSelect={run("new-context")}>Start a new context</MenuItem>
        </>
      )}
      <MenuSeparator />
      <MenuItem onSelect={run("archive")}>Archive</MenuItem>
      <MenuItem danger onSelect={run("delete")}>
        Delete
      </MenuItem>
    </Menu>
  );
}

export interface TaskRowProps {
  id: string;
  /** The task as listed; kept the same object while the task is unchanged, so rows redraw only when needed. */
  view: TaskView;
  depth: number;
  isSubtask: boolean;
  /** Over every task beneath it, at any depth (all 0 for a task without subtasks). */
  subtasks: number;
  subtasksDone: number;
  subtasksInProgress: number;
  selected: boolean;
  focused: boolean;
  expanded: boolean;
  editing: boolean;
  dragged: boolean;
  mark: MovePlace | null;
  handlers: RowHandlers;
}

export const TaskRow = memo(function TaskRow(props: TaskRowProps) {
  const { id, view, depth, isSubtask, selected, focused, expanded, editing, dragged, mark, handlers } = props;
  const progress = props.subtasks > 0 ? { total: props.subtasks, done: props.subtasksDone, inProgress: props.subtasksInProgress } : null;
  const { capture } = view;
  const step = taskStep(view);
  const hasChildren = progress !== null;
  const text = capture.text ?? "";
  const starred = capture.priority === true;
  const indent = rowIndent(depth);
  return (
    <div
      role="treeitem"
      aria-level={depth + 1}
      aria-selected={selected}
      aria-expanded={hasChildren ? expanded : undefined}
      data-task-row={id}
      data-task={text}
      data-depth={depth}
      data-step={step}
      data-focus={focused ? "" : undefined}
      data-mark={mark ?? undefined}
      className={classNames(
        "group relative flex items-start gap-1.5 rounded-md py-1.5 pr-2",
        selected ? "bg-accent-soft" : "hover:bg-muted/50",
        mark === "inside" && "bg-accent-soft outline-2 -outline-offset-2 outline-accent",
        dragged && "opacity-50",
      )}
      style={{ paddingLeft: indent }}
      onMouseDown={(event) => {
        // A press that selects several must not start a text selection.
        if (event.shiftKey || event.ctrlKey || event.metaKey) event.preventDefault();
      }}
      onClick={(event) => handlers.click(id, event)}
    >
      {focused && <span className="absolute left-0 top-1 bottom-1 w-0.5 rounded bg-accent" />}
      {(mark === "before" || mark === "after") && (
        <span
          className={classNames("pointer-events-none absolute right-0 h-0.5 bg-accent", mark === "before" ? "-top-px" : "-bottom-px")}
          style={{ left: indent }}
        />
      )}
      <span
        title="Drag to reorder or nest"
        data-grip=""
        className={classNames(
          "mt-0.5 flex h-5 w-3 shrink-0 cursor-grab items-center justify-center text-muted-foreground",
          selected ? "visible" : "invisible group-hover:visible group-focus-within:visible",
        )}
        onPointerDown={(e) => handlers.grip(id, e)}
        onDragStart={(e) => e.preventDefault()}
      >
        ⋮⋮
      </span>
      {hasChildren ? (
        <button
          type="button"
          aria-label={expanded ? "Collapse" : "Expand"}
          title={expanded ? "Collapse (←)" : "Expand (→)"}
          className="mt-0.5 flex h-5 w-4 shrink-0 items-center justify-center text-muted-foreground hover:text-foreground"
          onClick={(e) => {
            e.stopPropagation();
            handlers.toggle(id);
          }}
        >
          <ChevronRightIcon size={13} className={classNames("transition-transform", expanded && "rotate-90")} />
        </button>
      ) : (
        <span className="w-4 shrink-0" />
      )}
      <span className="mt-0.5 shrink-0">
        <ProgressStepToggle
          step={step}
          shape="box"
          label={kStepLabel[step]}
          title={`${kStepLabel[step]} (Space)`}
          onAdvance={() => handlers.step(id)}
        />
      </span>
      <button
        type="button"
        aria-label={starred ? "Remove priority" : "Mark as priority"}
        title={starred ? "Remove the star (P)" : "Mark as important (P)"}
        data-star={starred ? "on" : "off"}
        className={classNames(
          "mt-0.5 flex h-5 w-4 shrink-0 items-center justify-center",
          starred ? "text-warn" : "invisible text-muted-foreground group-hover:visible",
        )}
        onClick={(e) => {
          e.stopPropagation();
          handlers.star(id);
        }}
      >
        <StarIcon size={13} className={starred ? "fill-current" : undefined} />
      </button>
      <div className="min-w-0 flex-1 text-[13px]" data-row-text="">
        {editing ? (
          <TaskEditor id={id} wording={text} onClose={handlers.focusList} />
        ) : (
          text !== "" && (
            <ThoughtText
              body={taskWords(text)}
              foldLines={6}
              onEdit={() => handlers.edit(id)}
              className={step === "done" ? "text-muted-foreground line-through" : undefined}
            />
          )
        )}
        {capture.audio_sha256 && <VoiceNotePlayer sha={capture.audio_sha256} mime={capture.audio_mime} ms={capture.audio_ms} />}
        {capture.audio_sha256 && text === "" && <TranscriptInput id={id} onSave={handlers.transcript} />}
        <Facts view={view} top={depth === 0} expanded={expanded} progress={progress} handlers={handlers} />
      </div>
      {/* The actions lie over the end of the row's first line: they take no room from the wording. */}
      <div
        className={classNames(
          "absolute right-1 top-1 z-[1] flex items-center gap-0.5 rounded-md border border-border bg-surface shadow-sm",
          selected ? "visible" : "invisible group-hover:visible group-focus-within:visible",
        )}
        data-task-actions=""
      >
        <Button
          size="icon"
          variant="ghost"
          title="Add a subtask (A)"
          aria-label="Add a subtask"
          onClick={(e) => {
            e.stopPropagation();
            handlers.addSubtask(id);
          }}
        >
          <PlusIcon size={14} />
        </Button>
        <RowMenu id={id} view={view} hasChildren={hasChildren} isSubtask={isSubtask} handlers={handlers} />
      </div>
    </div>
  );
});
