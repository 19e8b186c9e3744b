// A conversion where it stands: running (followed through its events), in review, stopped or
// failed (with what a resume needs), or finished.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { listen } from "../../frame/bridge/bridge";
import { Button } from "../../frame/controls";
import { errorText, toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { openNotebook } from "../notebookPickers";
import { ContextQuestionItem } from "./ContextQuestionItem";
import { followConversion } from "./conversionFollow";
import { conversionStatusText, runningNote, runningText, stoppedText } from "./conversionTexts";
import type { ReplaceView } from "./draftCommands";
import { DraftReview } from "./DraftReview";
import { plural } from "./draftTexts";
import type { GenerationView } from "./generationView";
import type { ContextAnswer, ContextQuestion } from "./previewTypes";

export interface ConversionStateViewProps {
  view: GenerationView;
  onView: ReplaceView;
  /** Back to the setup, for a new conversion. */
  onSetup(): void;
}

const failed = (error: unknown) => toast.error(errorText(error));

function RunningView({ view, onView }: { view: GenerationView; onView: ReplaceView }) {
  const [chars, setChars] = useState(0);
  useEffect(
    () =>
      followConversion(view.id, {
        listen,
        reload: () => void CommandClient.conversion.get(view.id).then((v) => onView(v as GenerationView), failed),
        setChars,
        now: () => Date.now(),
      }),
    [view.id, onView],
  );
  return (
    <div className="flex flex-col gap-2 text-[13px]" data-convert-running="">
      <p className="flex items-center gap-2">
        <span className="inline-block h-3.5 w-3.5 animate-spin rounded-full border-2 border-accent border-t-transparent" aria-hidden="true" />
        {runningText(view)}
      </p>
      {chars > 0 && <p data-convert-chars="">{chars.toLocaleString()} characters received</p>}
      <p className="text-[12.5px] text-muted-foreground">{runningNote(view)}</p>
      <Button
        size="sm"
        className="self-start"
        onClick={() => void CommandClient.conversion.stop(view.id).then((v) => onView(v as GenerationView), failed)}
        data-convert-stop=""
      >
        Stop
      </Button>
    </div>
  );
}

function StoppedView({ view, onView, onSetup }: ConversionStateViewProps) {
  const [questions, setQuestions] = useState<ContextQuestion[] | null>(null);
  const [cannot, setCannot] = useState<string | null>(null);
  const [answers, setAnswers] = useState<Record<string, ContextAnswer>>({});
  useEffect(() => {
    CommandClient.conversion.resumeQuestions(view.id).then(
      (reply) => setQuestions(reply as ContextQuestion[]),
      (error: unknown) => setCannot(errorText(error)),
    );
  }, [view.id]);
  const canResume = questions !== null && cannot === null && questions.every((q) => answers[q.context_id] === "allowed_once");
  const resume = () =>
    void CommandClient.conversion
      .resume(view.id, Object.entries(answers).map(([context_id, answer]) => ({ context_id, answer })))
      .then((v) => onView(v as GenerationView), failed);
  const discard = () => void CommandClient.conversion.discard(view.id).then(onSetup, failed);
  return (
    <div className="flex flex-col gap-2 text-[13px]" data-convert-stopped="">
      <p>⚠ {stoppedText(view)}</p>
      {cannot && <p className="text-danger">{cannot}</p>}
      {questions && questions.length > 0 && (
        <>
          <p className="text-[12.5px] text-muted-foreground">These contexts no longer allow it by their own setting. Allowing them counts for this conversion only.</p>
          {questions.map((q) => (
            <ContextQuestionItem
              key={q.context_id}
              question={q}
              endpoint={view.endpoint}
              answer={answers[q.context_id] ?? null}
              onAnswer={(answer) => setAnswers((all) => ({ ...all, [q.context_id]: answer }))}
            />
          ))}
        </>
      )}
      <div className="flex gap-2">
        <Button size="sm" variant="default" disabled={!canResume} onClick={resume} data-convert-resume="">
          Resume
        </Button>
        <Button size="sm" variant="danger" onClick={discard}>
          Discard
        </Button>
        <Button size="sm" onClick={onSetup}>
          Start a new conversion
        </Button>
      </div>
    </div>
  );
}

function FinishedView({ view, onSetup }: Omit<ConversionStateViewProps, "onView">) {
  const stale = view.sections.filter((s) => s.stale).length;
  const notebook = view.exploration_id;
  return (
    <div className="flex flex-col gap-2 text-[13px]" data-convert-finished="">
      <p>{conversionStatusText(view.status, view.updates)}.</p>
      {view.status === "partly_applied" && (
        <p>
          {plural(stale, "section")} were not applied because their notes changed after the draft was written. Update again to have them proposed anew.
        </p>
      )}
      <div className="flex gap-2">
        {notebook && (
          <Button
            size="sm"
            variant="default"
            onClick={() => {
              uiStore.getState().closeDialog();
              openNotebook(notebook);
            }}
          >
            Open the notebook
          </Button>
        )}
        {view.proposed_by === null && (
          <Button size="sm" onClick={onSetup}>
            {view.updates ? "Update again" : "Convert again"}
          </Button>
        )}
      </div>
    </div>
  );
}

export function ConversionStateView(props: ConversionStateViewProps) {
  const { view } = props;
  if (view.status === "running") return <RunningView view={view} onView={props.onView} />;
  if (view.status === "review") return <DraftReview view={view} onView={props.onView} />;
  if (view.status === "stopped" || view.status === "failed") return <StoppedView {...props} />;
  return <FinishedView view={view} onSetup={props.onSetup} />;
}
