// The Archive's Inbox tasks: a task tree with a selection, restored or deleted one by one or together;
// the heading and each task are rows of their own in the Archive's windowed list.
import { memo, useCallback, useMemo, useState, type MouseEvent } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls";
import { taskLabel, taskStep, updateSelection, kNoSelection, type TaskSelection, type TaskStep, type TaskView, VoiceNotePlayer } from "../inbox";
import { withErrorToast } from "../../frame/app/actions";
import { classNames } from "../../frame/shared/classNames";
import { dateTimeLabel, relativeTime } from "../../frame/shared/format";
import { HitText } from "../../frame/shared/HitText";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { CheckIcon, StarIcon } from "../../frame/shared/listIcons";
import { archiveTaskRows, deleteTasksLabel, restoredTasksNotice, taskOrigin, type TaskRow } from "./archiveModel";

const kStepName: Record<TaskStep, string> = { not_started: "Not done", in_progress: "In progress", done: "Done" };
const kMaxIndentDepth = 8;

function StepBox({ step }: { step: TaskStep }) {
  const name = kStepName[step];
  return (
    <span
      role="img"
      aria-label={name}
      title={name}
      className={classNames(
        "mt-0.5 flex h-4 w-4 shrink-0 items-center justify-center rounded border",
        step === "done" && "border-accent bg-accent text-accent-foreground",
        step === "in_progress" && "border-warn bg-warn/15",
        step === "not_started" && "border-border",
      )}
    >
      {step === "done" && <CheckIcon size={11} strokeWidth={3} />}
    </span>
  );
}

export interface ArchiveTaskRowProps {
  row: TaskRow;
  snippet?: string;
  selected: boolean;
  onClick(id: string, event: MouseEvent): void;
  onRestore(ids: string[]): void;
  onDelete(ids: string[]): void;
}

export const ArchiveTaskRow = memo(function ArchiveTaskRow({ row, snippet, selected, onClick, onRestore, onDelete }: ArchiveTaskRowProps) {
  const view = row.node.view;
  const { capture } = view;
  const step = taskStep(view);
  const reworded = capture.edited_text != null;
  const origin = row.depth === 0 ? taskOrigin(view) : "";
  const facts: { text: string; title?: string }[] = [{ text: kStepName[step] }];
  if (capture.triaged_at != null) facts.push({ text: `archived ${relativeTime(capture.triaged_at)}`, title: dateTimeLabel(capture.triaged_at) });
  facts.push({ text: `captured ${relativeTime(capture.created_at)}`, title: dateTimeLabel(capture.created_at) });
  if (origin) facts.push({ text: origin });
  if (reworded) facts.push({ text: capture.use_original ? "original wording" : "edited", title: `Captured as: ${capture.raw_text ?? ""}` });
  return (
    <div
      data-archive-task={capture.text ?? ""}
      data-depth={row.depth}
      data-selected={selected ? "" : undefined}
      className={classNames("flex items-start gap-2.5 rounded-md py-2 pr-2.5", selected ? "bg-accent-soft" : "hover:bg-muted/50")}
      style={{ paddingLeft: 4 + 22 * Math.min(row.depth, kMaxIndentDepth) }}
      onMouseDown={(event) => {
        // A press that selects several must not start a text selection.
        if (event.shiftKey || event.ctrlKey || event.metaKey) event.preventDefault();
      }}
      onClick={(event) => onClick(row.id, event)}
    >
      <StepBox step={step} />
      <div className="min-w-0 flex-1">
        <p className={classNames("text-[13px]", snippet === undefined ? "line-clamp-4 whitespace-pre-wrap" : "line-clamp-2", step === "done" && "text-muted-foreground line-through")}>
          {snippet !== undefined ? <HitText text={snippet} /> : capture.text || taskLabel(view)}
        </p>
        {capture.audio_sha256 && <VoiceNotePlayer sha={capture.audio_sha256} mime={capture.audio_mime} ms={capture.audio_ms} />}
        <div className="flex flex-wrap items-center gap-x-1.5 text-[11.5px] text-muted-foreground">
          {facts.map((fact, i) => (
            <span key={i} title={fact.title}>
              {i > 0 && <span className="mr-1.5">·</span>}
              {fact.text}
            </span>
          ))}
          {capture.priority && (
            <span>
              <span className="mr-1.5">·</span>
              <StarIcon size={11} className="inline fill-current align-[-1px] text-warn" /> priority
            </span>
          )}
        </div>
      </div>
      <div className="flex shrink-0 items-center gap-1" onClick={(event) => event.stopPropagation()}>
        <Button size="sm" variant="outline" title="Return this task and its subtasks to the Inbox" onClick={() => onRestore([row.id])}>
          Restore
        </Button>
        <Button size="sm" variant="danger" title="Delete from the Archive" onClick={() => onDelete([row.id])}>
          Delete…
        </Button>
      </div>
    </div>
  );
});

export interface ArchiveTasks {
  /** The rows drawn, in order: every task, or only those found while searching. */
  rows: TaskRow[];
  selected: string[];
  click(id: string, event: MouseEvent): void;
  restore(ids: string[]): void;
  remove(ids: string[]): void;
  clear(): void;
}

/** The Archive's task rows with their selection and actions. */
export function useArchiveTasks(tasks: readonly TaskView[], matches?: ReadonlyMap<string, string>): ArchiveTasks {
  const { rows: allRows, tree } = useMemo(() => archiveTaskRows(tasks), [tasks]);
  const rows = useMemo(
    () => (matches ? allRows.filter((r) => matches.has(r.id)).map((r) => ({ ...r, depth: 0 })) : allRows),
    [allRows, matches],
  );
  const rowIds = useMemo(() => rows.map((r) => r.id), [rows]);
  const [selection, setSelection] = useState<TaskSelection>(kNoSelection);
  const selected = useMemo(() => {
    const shown = new Set(rowIds);
    return selection.ids.filter((id) => shown.has(id));
  }, [selection, rowIds]);

  const restore = useCallback(
    (ids: string[]) =>
      void (async () => {
        const restored = await withErrorToast(() => CommandClient.capture.restore(ids) as Promise<number>);
        if (typeof restored !== "number") return;
        setSelection(kNoSelection);
        const one = ids.length === 1 ? tree.byId.get(ids[0]) : undefined;
        toast.info(restoredTasksNotice(restored, one !== undefined && taskStep(one.view) === "done"));
      })(),
    [tree],
  );
  const remove = useCallback(
    (ids: string[]) => uiStore.getState().openDialog({ type: "delete-archived-tasks", ids, label: deleteTasksLabel(tree, ids) }),
    [tree],
  );
  const click = useCallback(
    (id: string, event: MouseEvent) =>
      setSelection((now) => updateSelection(now, rowIds, id, { toggle: event.ctrlKey || event.metaKey, range: event.shiftKey })),
    [rowIds],
  );
  const clear = useCallback(() => setSelection(kNoSelection), []);
  return { rows, selected, click, restore, remove, clear };
}

/** The "Inbox tasks" heading with the bulk bar while several are selected. */
export function ArchiveTasksHead({ tasks }: { tasks: ArchiveTasks }) {
  const { rows, selected } = tasks;
  return (
    <section data-archive-section="inbox-tasks" data-archive-tasks="" className="mt-6">
      <div className="label flex items-center gap-2 px-2.5 pb-1.5">
        <span>Inbox tasks</span>
        <span className="tabular-nums">{rows.length}</span>
      </div>
      {selected.length > 1 ? (
        <div data-archive-bulk="" className="mb-1.5 flex items-center gap-2 rounded-md bg-muted px-2.5 py-1.5 text-[12.5px]">
          <span className="flex-1">{selected.length} selected</span>
          <Button size="sm" variant="outline" onClick={() => tasks.restore(selected)}>
            Restore
          </Button>
          <Button size="sm" variant="danger" onClick={() => tasks.remove(selected)}>
            Delete…
          </Button>
          <Button size="sm" variant="ghost" onClick={tasks.clear}>
            Clear
          </Button>
        </div>
      ) : (
        rows.length > 1 && <p className="px-2.5 pb-1 text-[11.5px] text-muted-foreground">Ctrl or Shift + click to select several</p>
      )}
    </section>
  );
}
