// The guide's middle: the current step with its texts and tasks, or the closing words once
// the tour is finished.
import type { ShortcutKeys } from "../../frame/app/environmentStore";
import { Button } from "../../frame/controls/Button";
import { classNames } from "../../frame/shared/classNames";
import { CheckIcon } from "../../frame/shared/listIcons";
import { GuideBlocks, MarkedText, type GlobalKeys } from "./GuideBlocks";
import { shortcutWarning, taskLabel } from "./guideRules";
import { isStepComplete } from "./progress";
import type { Step } from "./storyTypes";

export const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();

export function FinishedView({ exit }: { exit(): void }) {
  return (
    <div className="space-y-3">
      <h2 className="text-[16px] font-semibold">Tutorial complete</h2>
      <p>Capture freely. Switch freely. Return and develop your thoughts. Preserve what matters.</p>
      <p className="text-muted-foreground">
        Revisit any chapter above, or open the tutorial again from Settings in your own workspace.
      </p>
      <Button variant="default" size="sm" onMouseDown={keepFocus} onClick={exit}>
        Go to my workspace
      </Button>
    </div>
  );
}

export interface StepViewProps {
  step: Step;
  done: readonly string[];
  keys: GlobalKeys;
  shortcutKeys: ShortcutKeys | null;
}

export function StepView({ step, done, keys, shortcutKeys }: StepViewProps) {
  const warning = shortcutWarning(step, shortcutKeys);
  const complete = isStepComplete(step, done);
  const tasks = step.tasks ?? [];
  return (
    <div className="space-y-3">
      <h2 className="text-[15px] font-semibold">{step.title}</h2>
      <GuideBlocks blocks={step.body} keys={keys} />
      {warning && (
        <p role="status" className="text-[12px] text-warn">
          {warning}
        </p>
      )}
      {tasks.length > 0 && (
        <ul aria-label="To try" aria-live="polite" className="space-y-1.5">
          {tasks.map((task) => {
            const ticked = done.includes(task.id);
            return (
              <li key={task.id} className="flex items-start gap-2" data-task={task.id} data-done={ticked ? "" : undefined}>
                <span
                  role="img"
                  aria-label={ticked ? "Done" : "To do"}
                  className={classNames(
                    "mt-0.5 inline-flex size-4 shrink-0 items-center justify-center rounded border",
                    ticked ? "border-accent bg-accent text-accent-foreground" : "border-border",
                  )}
                >
                  {ticked && <CheckIcon size={12} strokeWidth={3} />}
                </span>
                <span className={ticked ? "text-muted-foreground" : "font-medium text-foreground"}>
                  <MarkedText text={taskLabel(task.label, task.optional)} keys={keys} />
                </span>
              </li>
            );
          })}
        </ul>
      )}
      {complete && step.why && (
        <div className="border-t border-border pt-3 text-muted-foreground" data-why="">
          <GuideBlocks blocks={step.why} keys={keys} />
        </div>
      )}
    </div>
  );
}
