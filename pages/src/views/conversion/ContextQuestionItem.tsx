// One further context whose own AI setting does not cover the destination, with the two
// answers that count for this conversion only.
import { Button } from "../../frame/controls";
import { questionText } from "./conversionTexts";
import type { ContextAnswer, ContextQuestion } from "./previewTypes";

export interface ContextQuestionItemProps {
  question: ContextQuestion;
  endpoint: string;
  answer: ContextAnswer | null;
  onAnswer(answer: ContextAnswer): void;
}

export function ContextQuestionItem({ question: q, endpoint, answer, onAnswer }: ContextQuestionItemProps) {
  return (
    <div className="rounded-md border border-border p-2.5 text-[12.5px]" data-convert-question={q.context_id}>
      <p className="font-medium">
        {q.title}
        {q.folder && <span className="font-normal text-muted-foreground"> · in {q.folder}</span>}
      </p>
      <p className="mt-0.5 text-muted-foreground">{questionText(q, endpoint)}</p>
      <div className="mt-1.5 flex gap-2">
        <Button size="sm" variant={answer === "allowed_once" ? "default" : "secondary"} aria-pressed={answer === "allowed_once"} onClick={() => onAnswer("allowed_once")}>
          Allow for this conversion
        </Button>
        <Button size="sm" variant={answer === "declined" ? "default" : "secondary"} aria-pressed={answer === "declined"} onClick={() => onAnswer("declined")}>
          Leave out
        </Button>
      </div>
    </div>
  );
}
