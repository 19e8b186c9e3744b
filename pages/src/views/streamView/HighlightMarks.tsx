// One piece of a plain body with its highlights drawn, inside its source span.
import { markClass, splitByHighlights, type PageHighlight } from "../../frame/stream/highlightSegments";

export interface HighlightMarksProps {
  text: string;
  from: number;
  highlights: readonly PageHighlight[];
}

export function HighlightMarks({ text, from, highlights }: HighlightMarksProps) {
  const segments = splitByHighlights(from, from + text.length, highlights);
  return (
    <span data-so={from} data-sl={text.length} data-sx={1}>
      {segments.map((seg) => {
        const piece = text.slice(seg.from - from, seg.to - from);
        const h = seg.highlight;
        if (!h) return piece;
        return (
          <mark key={seg.from} className={markClass(h.color)} data-hl={h.id} data-hs={h.start} data-he={h.end}>
            {piece}
          </mark>
        );
      })}
    </span>
  );
}
