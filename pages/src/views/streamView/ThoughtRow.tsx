// One thought of the stream with everything that hangs from it: marker, text or editor,
// answers, the branch of thoughts below, link chips and the actions on it.
import { memo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { Button } from "../../frame/controls";
import { useAddRequest } from "../reader";
import { setReadingMark } from "../../frame/workspace/readingMarks";
import { openLinkedItem } from "../../frame/app/actions";
import { kindLabels, type ThoughtKind } from "../../frame/shared/vocabulary";
import { fullDateTimeLabel, plural, timeLabel } from "../../frame/shared/format";
import { useDataStore } from "../../frame/store/dataStore";
import type { ThreadTree } from "../../frame/stream/threadTree";
import { toast } from "../../frame/ui/toast";
import { AnswerComposer } from "./AnswerComposer";
import { AnswerRow } from "./AnswerRow";
import { editDrafts } from "../../frame/stream/editDrafts";
import { linkChips } from "./linkChips";
import { NotebookButton, NotebooksChip } from "../notebookPickers";
import { PromptSelectToggle, useSelectingIn } from "../promptBuilder";
import { ProgressStepToggle } from "./StepToggle";
import { thoughtActions } from "./thoughtActions";
import { ThoughtEditor } from "./ThoughtEditor";
import { KindToggles, ThoughtMenu } from "./ThoughtMenu";
import { actionStepLabels, questionStepLabels, questionStepTitles, stepOf } from "./thoughtSteps";
import { ThoughtText } from "./ThoughtText";
import { asThought, type ThoughtEntry } from "../../frame/stream/thoughtTypes";
import { UnplacedHighlightsNotice } from "./UnplacedHighlightsNotice";
import { useBranchOpen } from "./useBranchOpen";

export const kAddedHiddenNotice = "Added below. This filter does not show it; clear the filter to see it.";

export interface ThoughtRowProps {
  entry: ThoughtEntry;
  tree: ThreadTree;
  contextId: string;
  depth: number;
  /** It starts a group: its time shows. */
  start: boolean;
}

function useMovedTitle(id: string | null): string | undefined {
  const title = useDataStore((s) => (id === null ? undefined : s.contexts.find((c) => c.id === id)?.title));
  return typeof title === "string" && title !== "" ? title : undefined;
}

function Marker({ entry, along }: { entry: ThoughtEntry; along: boolean }) {
  const target = useMovedTitle(entry.moved_to);
  const step = stepOf(entry);
  if (entry.moved_to !== null) {
    const title = along ? "Moved with the thought above" : target ? `Moved to “${target}”` : "Moved to another context";
    return (
      <span className={along ? "opacity-40" : ""} title={title} aria-label={title} role="img">
        →
      </span>
    );
  }
  if (entry.kind === "action")
    return (
      <ProgressStepToggle
        shape="box"
        step={step}
        label={actionStepLabels[step]}
        onAdvance={() => void thoughtActions.advance(entry.id, step)}
      />
    );
  if (entry.kind === "question")
    return (
      <ProgressStepToggle
        shape="question"
        step={step}
        label={questionStepLabels[step]}
        title={questionStepTitles[step]}
        onAdvance={() => void thoughtActions.advance(entry.id, step)}
      />
    );
  if (entry.kind === "thought" || entry.kind === "observation")
    return (
      <button
        type="button"
        aria-label="Toggle addressed"
        aria-pressed={entry.considered}
        title={entry.considered ? "Addressed. Click to unmark" : "Mark as addressed"}
        className={
          "mor-addressed h-3.5 w-3.5 rounded-full border border-current text-[9px] leading-none " +
          (entry.considered ? "" : "opacity-0 group-hover/row:opacity-60 group-focus-within/row:opacity-60")
        }
        onClick={() => void thoughtActions.setConsidered(entry.id, !entry.considered)}
      >
        {entry.considered ? "✓" : ""}
      </button>
    );
  const Icon = kindLabels[entry.kind as ThoughtKind]?.icon;
  return Icon ? <Icon size={14} aria-label={kindLabels[entry.kind as ThoughtKind].label} /> : null;
}

/** The text style of the row, in the order the rules apply. */
export function textStyle(e: ThoughtEntry, addressed: boolean, matches: boolean): string {
  const c: string[] = [];
  const open = e.state === "open";
  if (!open && e.kind !== "question") c.push("text-muted-foreground");
  if (!open && e.kind === "question") c.push("opacity-80");
  if ((e.kind === "action" && !open) || addressed) c.push("text-muted-foreground", "line-through");
  if (e.state === "dropped") c.push("italic", "text-muted-foreground");
  if (e.state === "superseded") c.push("text-muted-foreground", "line-through");
  if (e.moved_to !== null) c.push("text-muted-foreground", "line-through");
  if (!matches) c.push("text-muted-foreground");
  return [...new Set(c)].join(" ");
}

function LinkChips({ entry, tree }: { entry: ThoughtEntry; tree: ThreadTree }) {
  const chips = linkChips(entry.id, tree.linksOf(entry.id));
  if (chips.length === 0) return null;
  return (
    <div className="mt-1 flex flex-wrap gap-1">
      {chips.map((chip) => (
        <button
          key={chip.id}
          type="button"
          className="min-w-0 max-w-full truncate rounded-full border border-border px-2 text-[11px] text-muted-foreground hover:text-foreground"
          data-link-chip=""
          onClick={() => openLinkedItem({ entity_type: chip.other.type, id: chip.other.id })}
        >
          <span className="font-medium">{chip.relation}</span> {chip.label}
        </button>
      ))}
    </div>
  );
}

/** Whether the marker is a button, so Tab into the row lands on it before the actions. */
function markerTakesFocus(e: ThoughtEntry): boolean {
  return e.kind === "thought" || e.kind === "observation" || e.kind === "action" || e.kind === "question";
}

/** A thought's time: its hours, with the full date and time as the tooltip. */
function RowTime({ at, className }: { at: number; className: string }) {
  return (
    <time className={"whitespace-nowrap text-[11px] text-muted-foreground " + className} title={fullDateTimeLabel(at)} dateTime={new Date(at).toISOString()}>
      {timeLabel(at)}
    </time>
  );
}

/**
 * The row's actions lie over the end of its first line, left of a group's time, drawn while the
 * row is pointed at or has the focus: they take no room from the text. Hidden, they still take a
 * press, as they did beside the text, so a tap that comes before any hover is not lost; the
 * keyboard reaches them, and focus inside the row shows them. A row inside a group shows its time
 * there too.
 *
 * They sit in one layer, a grid item of the row's first line of no height, rather than in a box
 * placed over a positioned row and hidden box by box: each positioned or translucent box is a
 * layer of its own in the program's web view, and every layout and scroll of the stream walks
 * all of them.
 */
const kShown = "group-hover/row:opacity-100 group-focus-within/row:opacity-100";
const kOverlayClass =
  "pointer-events-none relative z-[1] col-span-3 col-start-1 row-start-1 -mt-0.5 flex h-0 items-start self-start justify-self-end";
const kActionsClass =
  "mor-row-actions pointer-events-auto flex h-7 items-center gap-0.5 rounded-md border border-border bg-surface px-0.5 shadow-sm";

/** As wide as the time beside it, so the actions end where the time begins. */
function TimeRoom({ at }: { at: number }) {
  return (
    <span className="invisible whitespace-nowrap pl-2 text-[11px] @max-[26rem]/stream:hidden" aria-hidden="true">
      {timeLabel(at)}
    </span>
  );
}

function ThoughtRowView({ entry: e, tree, contextId, depth, start }: ThoughtRowProps) {
  const editing = useStore(editDrafts.store, (s) => s[e.id] !== undefined);
  const movedTitle = useMovedTitle(e.moved_to);
  const children = tree.childrenOf(e.id);
  const answers = tree.answersOf(e.id);
  const below = tree.belowCount(e.id);
  const along = tree.movedAlong(e.id);
  const moved = e.moved_to !== null;
  const [branchOpen, setBranchOpen] = useBranchOpen(e.id, tree.filtered);
  const selecting = useSelectingIn(contextId);
  const [answering, setAnswering] = useState(false);
  const [addingBelow, setAddingBelow] = useState(false);
  const addressed = (e.kind === "thought" || e.kind === "observation") && e.considered;
  // The hidden actions are drawn once the row is first pointed at or focused. A row whose
  // marker takes no focus has them from the start, so Tab still reaches them.
  const [armed, setArmed] = useState(false);
  const actionsArmed = armed || !markerTakesFocus(e);
  const arm = armed ? undefined : () => setArmed(true);

  const openBelow = () => {
    setBranchOpen(true);
    setAddingBelow(true);
  };
  // A box Reader mode opened: what is added there takes that panel's focus.
  const readerPanel = useRef<string | null>(null);
  useAddRequest(e.id, (mode, panel) => {
    readerPanel.current = panel;
    if (mode === "answer") setAnswering(true);
    else openBelow();
  });
  const focusAdded = (reply: unknown) => {
    const id = (reply as { id?: unknown } | null)?.id;
    if (readerPanel.current && typeof id === "string") setReadingMark(readerPanel.current, contextId, { id, cursor: null });
    readerPanel.current = null;
  };
  const toggleBranch = () => {
    if (branchOpen) setAddingBelow(false);
    setBranchOpen(!branchOpen);
  };

  let answerPart: ReactNode = null;
  if (e.kind === "question" && !moved) {
    if (answering)
      answerPart = (
        <AnswerComposer
          onCancel={() => setAnswering(false)}
          onSend={async (text) => {
            const done = await thoughtActions.answer(e.id, text);
            if (done) {
              setAnswering(false);
              focusAdded(done.value);
            }
            return !!done;
          }}
        />
      );
    else if (e.state === "open")
      answerPart = (
        <Button size="sm" variant="ghost" className="mt-0.5" onClick={() => setAnswering(true)}>
          Answer
        </Button>
      );
    else
      answerPart = (
        <Button
          size="sm"
          variant="ghost"
          className="mt-0.5 opacity-0 group-hover/row:opacity-100 focus:opacity-100"
          onClick={() => setAnswering(true)}
        >
          {answers.length > 0 ? "Add another answer" : "Add an answer"}
        </Button>
      );
  }

  const hasBranch = children.length > 0;
  const style = textStyle(e, addressed, tree.matches(e.id));
  return (
    <div
      className="mor-row group/row"
      data-entry={e.id}
      data-kind={e.kind}
      data-state={e.state}
      data-depth={depth}
      onPointerEnter={arm}
      onFocus={arm}
    >
      {/* The thought's own line: marker, text and, at a group's start, its time; the rest below
          the text. In a narrow stream the time goes under the text instead of beside it. */}
      <div className="mor-row-line grid grid-cols-[1.25rem_minmax(0,1fr)_auto] gap-x-2 py-0.5">
        <div className="col-start-1 row-start-1 flex justify-center pt-1">
          <Marker entry={e} along={along} />
        </div>
        <div className={"col-start-2 row-start-1 min-w-0 " + style + (selecting ? " pr-[calc(1.5rem_+_5.75em)]" : "")} data-row-text="">
          {editing ? (
            <ThoughtEditor id={e.id} body={e.body} />
          ) : (
            <ThoughtText entryId={e.id} body={e.body} highlights={e.highlights} onEdit={() => editDrafts.start(e)} />
          )}
        </div>
        {start && (
          <RowTime
            at={e.created_at}
            className="col-start-3 row-start-1 pt-1 text-right @max-[26rem]/stream:col-start-2 @max-[26rem]/stream:row-start-2 @max-[26rem]/stream:pt-0 @max-[26rem]/stream:text-left"
          />
        )}
        <div className={"col-start-2 min-w-0 " + style} data-row-rest="">
          <UnplacedHighlightsNotice highlights={e.highlights ?? []} />
          <NotebooksChip thought={e} />
          {e.rationale ? (
            <p className="mt-1 text-xs text-muted-foreground">
              <span className="font-medium">Why</span> {e.rationale}
            </p>
          ) : null}
          {e.state === "superseded" && <p className="text-xs text-muted-foreground no-underline">superseded</p>}
          {moved && !along && (
            <p className="text-xs text-muted-foreground">
              {movedTitle ? `moved to “${movedTitle}”` : "moved to another context"}
            </p>
          )}
          {answers.length > 0 && (
            <div className="mt-1 border-l-2 border-border pl-3" data-answers="">
              {answers.map((a) => (
                <AnswerRow key={a.id} entry={asThought(a)} />
              ))}
            </div>
          )}
          {answerPart}
          <LinkChips entry={e} tree={tree} />
          {hasBranch && !tree.pruned(e.id) && (
            <button
              type="button"
              className="mt-1 text-xs text-muted-foreground hover:text-foreground"
              aria-expanded={branchOpen}
              title={branchOpen ? "Hide the thoughts below" : "Show the thoughts below"}
              onClick={toggleBranch}
            >
              {plural(children.length, "thought")} below
            </button>
          )}
        </div>
        <div className={selecting ? kOverlayClass : `${kOverlayClass} opacity-0 ${kShown}`}>
          {selecting ? (
            <div className="pointer-events-auto rounded-md bg-surface">
              <PromptSelectToggle id={e.id} />
            </div>
          ) : (
            <div className={kActionsClass}>
              {moved ? (
                <Button size="sm" variant="ghost" onClick={() => void thoughtActions.restoreMoved(e.id)}>
                  Restore here
                </Button>
              ) : (
                actionsArmed && (
                  <>
                    {tree.nested && (
                      <Button variant="ghost" size="icon" aria-label="Add thought below" title="Add thought below" onClick={openBelow}>
                        ↳
                      </Button>
                    )}
                    <KindToggles entry={e} />
                    <NotebookButton thought={e} />
                  </>
                )
              )}
              <ThoughtMenu
                entry={e}
                contextId={contextId}
                below={below}
                answers={answers.length}
                nested={tree.nested}
                onAnswer={() => setAnswering(true)}
                onAddBelow={openBelow}
              />
              {!start && <RowTime at={e.created_at} className={"px-1 opacity-0 " + kShown} />}
            </div>
          )}
          {start && <TimeRoom at={e.created_at} />}
        </div>
      </div>
      {(branchOpen || addingBelow) && (hasBranch || addingBelow || (tree.nested && !moved)) && (
        <div className="ml-5 border-l border-border pl-3" data-branch={e.id}>
          {branchOpen &&
            children.map((c) => (
              <ThoughtRow key={c.id} entry={asThought(c)} tree={tree} contextId={contextId} depth={depth + 1} start={false} />
            ))}
          {addingBelow ? (
            <AnswerComposer
              marks
              onCancel={() => setAddingBelow(false)}
              onSend={async (text, kind) => {
                const added = await thoughtActions.addBelow(contextId, e.id, kind, text);
                if (!added) return false;
                setAddingBelow(false);
                focusAdded(added.value);
                if (!tree.wouldShow({ ...e, kind, parent_id: e.id }, e.id)) toast.info(kAddedHiddenNotice);
                return true;
              }}
            />
          ) : (
            branchOpen &&
            tree.nested &&
            !moved && (
              <Button size="sm" variant="ghost" onClick={() => setAddingBelow(true)}>
                Add thought below
              </Button>
            )
          )}
        </div>
      )}
    </div>
  );
}

function sameRow(a: ThoughtRowProps, b: ThoughtRowProps): boolean {
  const id = a.entry.id;
  return (
    a.entry === b.entry &&
    a.start === b.start &&
    a.depth === b.depth &&
    a.contextId === b.contextId &&
    a.tree.nested === b.tree.nested &&
    a.tree.filtered === b.tree.filtered &&
    a.tree.matches(id) === b.tree.matches(id) &&
    a.tree.pruned(id) === b.tree.pruned(id) &&
    a.tree.stamp(id) === b.tree.stamp(id)
  );
}

export const ThoughtRow = memo(ThoughtRowView, sameRow);
