// The guide's buttons: Previous and Next (or Skip), and the ways out of the tutorial.
import { useState } from "react";
import { Button } from "../../frame/controls/Button";
import { keepFocus } from "./GuideStepView";
import { nextButton } from "./guideRules";

export interface GuideFooterProps {
  first: boolean;
  last: boolean;
  finished: boolean;
  complete: boolean;
  previous(): void;
  next(): void;
  exit(): void;
  startOver(): void;
}

export function GuideFooter({ first, last, finished, complete, previous, next, exit, startOver }: GuideFooterProps) {
  const [asking, setAsking] = useState(false);
  const forward = nextButton(last, complete);
  return (
    <div className="space-y-2 border-t border-border p-3">
      <div className="flex gap-2">
        <Button size="sm" variant="outline" disabled={first && !finished} onMouseDown={keepFocus} onClick={previous}>
          Previous
        </Button>
        {!finished && (
          <Button
            size="sm"
            variant={forward.main ? "default" : "outline"}
            className="flex-1"
            onMouseDown={keepFocus}
            onClick={next}
          >
            {forward.label}
          </Button>
        )}
      </div>
      {asking ? (
        <div role="group" aria-label="Start over?" className="rounded-md border border-border bg-muted p-2 text-[12px]">
          <p>Start over? The demo data and your tutorial progress are made new. Your own workspace is not touched.</p>
          <div className="mt-2 flex gap-2">
            <Button size="sm" onMouseDown={keepFocus} onClick={() => setAsking(false)}>
              Keep going
            </Button>
            <Button size="sm" variant="danger" onMouseDown={keepFocus} onClick={startOver}>
              Start over
            </Button>
          </div>
        </div>
      ) : (
        <div className="flex items-center justify-between text-[12px]">
          <Button
            size="sm"
            variant="ghost"
            title="Back to your own workspace. Your place in the tutorial is kept."
            onMouseDown={keepFocus}
            onClick={exit}
          >
            Exit tutorial
          </Button>
          <Button size="sm" variant="ghost" onMouseDown={keepFocus} onClick={() => setAsking(true)}>
            Start over
          </Button>
        </div>
      )}
    </div>
  );
}
