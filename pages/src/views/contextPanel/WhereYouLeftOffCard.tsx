// "Where you left off": the latest checkpoint that is not automatic, what was planned then and what came since.
import { memo } from "react";
import { checkpointLabels } from "../../frame/shared/vocabulary";
import { fullDateTimeLabel, relativeTime } from "../../frame/shared/format";
import { XIcon } from "../../frame/shared/icons";
import { resumeLastLine, type PanelHead } from "./panelHead";

export interface WhereYouLeftOffCardProps {
  head: Pick<PanelHead, "context" | "resume">;
  onDismiss(): void;
}

export const WhereYouLeftOffCard = memo(function WhereYouLeftOffCard({ head, onDismiss }: WhereYouLeftOffCardProps) {
  const resume = head.resume;
  if (!resume) return null;
  const { checkpoint } = resume;
  return (
    <section
      aria-label="Where you left off"
      data-resume-card=""
      className="mt-2 rounded-md border-l-2 border-accent bg-muted/40 px-3 py-2 text-[12.5px]"
    >
      <div className="flex items-center gap-2 text-muted-foreground">
        <span className="min-w-0 flex-1 truncate">
          Where you left off · {checkpointLabels[checkpoint.kind] ?? checkpoint.kind} ·{" "}
          <span title={fullDateTimeLabel(checkpoint.created_at)}>{relativeTime(checkpoint.created_at)}</span>
        </span>
        <button
          type="button"
          title="Hide"
          aria-label="Hide"
          onClick={onDismiss}
          className="inline-flex h-5 w-5 shrink-0 items-center justify-center rounded hover:bg-muted hover:text-foreground"
        >
          <XIcon size={12} />
        </button>
      </div>
      {checkpoint.note ? <p className="mt-1 select-text whitespace-pre-wrap text-foreground">“{checkpoint.note}”</p> : null}
      <p className="mt-1 text-muted-foreground" data-resume-last="">
        {resumeLastLine(head)}
      </p>
    </section>
  );
});
