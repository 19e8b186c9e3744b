// A checkpoint in the stream; its dialog (CheckpointView) shows what it kept.
import { memo } from "react";
import { timeLabel } from "../../frame/shared/format";
import { uiStore } from "../../frame/ui/uiStore";
import type { StreamCheckpoint } from "./streamItems";


export const CheckpointRow = memo(function CheckpointRow({ checkpoint }: { checkpoint: StreamCheckpoint }) {
  return (
    <div className="py-1 pl-7" data-checkpoint={checkpoint.id}>
      <button
        type="button"
        title="View this checkpoint"
        className="text-left text-xs text-muted-foreground hover:text-foreground"
        onClick={() => uiStore.getState().openDialog({ type: "view-checkpoint", id: checkpoint.id })}
      >
        <span className="font-medium">
          {"◆ "}
          {checkpoint.kind === "complete" ? "Closed" : "Checkpoint"} · {timeLabel(checkpoint.created_at)}
        </span>
        {checkpoint.note ? <span className="block">{checkpoint.note}</span> : null}
      </button>
    </div>
  );
});

