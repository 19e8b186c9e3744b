// The line under a thought naming the highlights an edit could not keep, with a way to drop them.
import type { PageHighlight } from "../../frame/stream/highlightSegments";
import { thoughtActions } from "./thoughtActions";

export function unplacedText(count: number): string {
  return count === 1 ? "1 highlight could not be kept after editing" : `${count} highlights could not be kept after editing`;
}

export function UnplacedHighlightsNotice({ highlights }: { highlights: readonly PageHighlight[] }) {
  const lost = highlights.filter((h) => !h.resolved);
  if (lost.length === 0) return null;
  const quoted = lost.map((h) => `“${h.quoted_text ?? ""}”`).join(", ");
  return (
    <div className="mt-1 flex items-center gap-2 text-xs text-muted-foreground" data-unplaced="">
      <span title={quoted}>{unplacedText(lost.length)}</span>
      <button
        type="button"
        className="rounded px-1 underline-offset-2 hover:underline"
        onClick={() => void thoughtActions.removeHighlights(lost.map((h) => h.id))}
      >
        Remove
      </button>
    </div>
  );
}
