// The box of an action or a question: not started → in progress → done → not started.
import type { Step } from "./thoughtSteps";

export interface ProgressStepToggleProps {
  step: Step;
  label: string;
  title?: string;
  shape: "box" | "question";
  onAdvance: () => void;
}

export function ProgressStepToggle({ step, label, title, shape, onAdvance }: ProgressStepToggleProps) {
  const checked = step === "done" ? true : step === "in_progress" ? "mixed" : false;
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      aria-label={label}
      title={title ?? label}
      data-step={step}
      className="mor-step flex h-4 w-4 items-center justify-center rounded text-[11px] leading-none"
      onClick={(e) => {
        e.stopPropagation();
        onAdvance();
      }}
    >
      {shape === "question" ? "?" : step === "done" ? "✓" : step === "in_progress" ? "–" : ""}
    </button>
  );
}
