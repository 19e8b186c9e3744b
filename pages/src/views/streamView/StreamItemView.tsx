// One drawn item of the stream list: its day header, the space or rule above it, and its row.
import { Fragment, memo } from "react";
import type { ThreadTree } from "../../frame/stream/threadTree";
import { asThought } from "../../frame/stream/thoughtTypes";
import { CheckpointRow } from "./CheckpointRow";
import { FileRow } from "./FileRow";
import { dayLabel, type ItemGroup, type StreamItem } from "./streamItems";
import { ThoughtRow } from "./ThoughtRow";

export interface StreamItemViewProps {
  item: StreamItem;
  group: ItemGroup;
  tree: ThreadTree;
  contextId: string;
}

function StreamItemViewOf({ item: it, group: g, tree, contextId }: StreamItemViewProps) {
  return (
    <Fragment>
      {g.newDay && (
        <div className="mor-day-header sticky top-0 z-[2] bg-background py-1 text-center text-[11px] font-medium text-muted-foreground">
          {dayLabel(it.created_at)}
        </div>
      )}
      <div data-item-key={it.key} data-item-cursor={it.cursor} className={g.gap ? "mt-3" : undefined}>
        {g.separator && <hr className="mb-2 border-border/60" />}
        {it.type === "thought" ? (
          <ThoughtRow entry={asThought(it.entry)} tree={tree} contextId={contextId} depth={0} start={g.start} />
        ) : it.type === "file" ? (
          <FileRow file={it.ref} />
        ) : (
          <CheckpointRow checkpoint={it.checkpoint} />
        )}
      </div>
    </Fragment>
  );
}

// Each frame that brings in more of an older page groups the drawn items afresh: the items
// already drawn come back with equal groups and are left as they are.
function sameItemView(a: StreamItemViewProps, b: StreamItemViewProps): boolean {
  return (
    a.item === b.item &&
    a.tree === b.tree &&
    a.contextId === b.contextId &&
    a.group.newDay === b.group.newDay &&
    a.group.start === b.group.start &&
    a.group.gap === b.group.gap &&
    a.group.separator === b.group.separator
  );
}

export const StreamItemView = memo(StreamItemViewOf, sameItemView);
