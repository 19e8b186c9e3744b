// "Move under…": picks the Inbox task (or the top level) that the chosen tasks go beneath.
import { useEffect, useMemo, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { DialogBody, DialogFrame, Input, KeyBox } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { classNames } from "../../frame/shared/classNames";
import { uiStore } from "../../frame/ui/uiStore";
import { sendMove } from "./inboxActions";
import { ancestors, buildTaskTree, selectedWithSubtasks, taskLabel, taskWords, topSelected, walkTree, type TaskTree, type TaskView } from "./taskModel";

const close = () => uiStore.getState().closeDialog();
const kMaxIndentDepth = 6;

export interface MoveChoice {
  /** The task to move beneath; null for the top level. */
  id: string | null;
  label: string;
  depth: number;
}

/** The places offered: the top level and every task but the moving ones and what lies beneath them. */
export function moveChoices(tree: TaskTree, ids: readonly string[], search: string): MoveChoice[] {
  const moving = new Set(selectedWithSubtasks(tree, ids).map((n) => n.id));
  const offered = walkTree(tree).filter((n) => !moving.has(n.id));
  const words = search.trim().toLowerCase();
  if (words === "")
    return [
      { id: null, label: "Top level", depth: 0 },
      ...offered.map((n) => ({ id: n.id, label: taskLabel(n.view), depth: ancestors(n).length })),
    ];
  return offered
    .filter((n) => (n.view.capture.text ?? "").toLowerCase().includes(words))
    .map((n) => ({ id: n.id, label: taskLabel(n.view), depth: 0 }));
}

export function MoveTasksDialog({ ids }: DialogFields<"move-tasks">) {
  const [items, setItems] = useState<TaskView[]>([]);
  const [search, setSearch] = useState("");
  const [chosen, setChosen] = useState(0);
  useEffect(() => {
    let live = true;
    CommandClient.capture.list({ state: "inbox", limit: -1 }).then(
      (answer) => live && Array.isArray(answer) && setItems(answer as TaskView[]),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  const tree = useMemo(() => buildTaskTree(items), [items]);
  const moving = topSelected(tree, ids);
  const choices = useMemo(() => moveChoices(tree, ids, search), [tree, ids, search]);
  const at = Math.min(chosen, Math.max(0, choices.length - 1));

  const move = async (choice: MoveChoice | undefined) => {
    if (!choice || moving.length === 0) return;
    const ok = await sendMove(
      choice.id
        ? { ids: moving.map((n) => n.id), place: "inside", target_id: choice.id }
        : { ids: moving.map((n) => n.id), place: "inside" },
    );
    if (ok) close();
  };

  const one = moving.length === 1 ? moving[0] : undefined;
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && close()}
      title={moving.length > 1 ? `Move ${moving.length} tasks under…` : "Move under…"}
      description={one ? <span className="line-clamp-3">{taskWords(one.view.capture.text) || "Voice note"}</span> : undefined}
    >
      <DialogBody className="space-y-2">
        <Input
          data-autofocus=""
          placeholder="Search tasks…"
          aria-label="Search tasks"
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setChosen(0);
          }}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown" || e.key === "ArrowUp") {
              e.preventDefault();
              setChosen(Math.max(0, Math.min(choices.length - 1, at + (e.key === "ArrowDown" ? 1 : -1))));
            } else if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void move(choices[at]);
            }
          }}
        />
        <div role="listbox" aria-label="Places" className="max-h-[45vh] overflow-y-auto">
          {choices.length === 0 ? (
            <p className="px-2 py-3 text-[12.5px] text-muted-foreground">No matching task.</p>
          ) : (
            choices.map((choice, i) => (
              <div
                key={choice.id ?? ""}
                role="option"
                aria-selected={i === at}
                data-move-choice={choice.id ?? ""}
                className={classNames(
                  "cursor-default truncate rounded-md py-1.5 pr-2 text-[13px]",
                  i === at && "bg-muted",
                  choice.id === null && "text-muted-foreground",
                )}
                style={{ paddingLeft: search.trim() === "" ? 12 + 18 * Math.min(choice.depth, kMaxIndentDepth) : 12 }}
                onPointerMove={() => i !== at && setChosen(i)}
                onClick={() => void move(choice)}
              >
                {choice.label}
              </div>
            ))
          )}
        </div>
        <div className="flex items-center gap-3 pt-1 text-[11.5px] text-muted-foreground">
          <span className="inline-flex items-center gap-0.5">
            <KeyBox>↑</KeyBox>
            <KeyBox>↓</KeyBox> choose
          </span>
          <span className="inline-flex items-center gap-0.5">
            <KeyBox>↵</KeyBox> move
          </span>
          <span className="inline-flex items-center gap-0.5">
            <KeyBox>esc</KeyBox> cancel
          </span>
        </div>
      </DialogBody>
    </DialogFrame>
  );
}
