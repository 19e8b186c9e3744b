// The chip and icon of a thought mark.
import { CircleQuestionIcon, FileTextIcon, SparklesIcon, SquareCheckIcon, XIcon } from "./icons";

export type Mark = "question" | "action" | "insight" | "fact";

export const markLabels: Readonly<Record<Mark, string>> = {
  question: "Question",
  action: "Action",
  insight: "Insight",
  fact: "Fact",
};

const kIcons = {
  question: CircleQuestionIcon,
  action: SquareCheckIcon,
  insight: SparklesIcon,
  fact: FileTextIcon,
} as const;

export function MarkIcon({ mark, size }: { mark: Mark; size: number }) {
  const Icon = kIcons[mark];
  return <Icon size={size} />;
}

export const kRemoveMarkTitle = "Remove the mark (Backspace at the start does the same)";

export function MarkChip({ mark, onRemove }: { mark: Mark; onRemove: () => void }) {
  return (
    <button type="button" className="mark-chip" title={kRemoveMarkTitle} onClick={onRemove}>
      <MarkIcon mark={mark} size={12} />
      {markLabels[mark]}
      <XIcon size={11} style={{ opacity: 0.6 }} />
    </button>
  );
}
