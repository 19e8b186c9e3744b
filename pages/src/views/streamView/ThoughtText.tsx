// A thought's text: Markdown when it reads as Markdown, else plain text with its line breaks
// and web addresses as links; highlights drawn over both; long bodies folded.
import { memo, useLayoutEffect, useRef, useState } from "react";
import { HighlightMarks } from "./HighlightMarks";
import type { PageHighlight } from "../../frame/stream/highlightSegments";
import { MarkdownView } from "./MarkdownView";
import { looksLikeMarkdown, plainPieces } from "./markdownDetection";
import { linkHandlers } from "./openLink";
import { safeUrl } from "./safeUrl";
import { watchSize } from "../../frame/shared/sharedResize";

export const kFoldLines = 12;
const kOverflowSlack = 2;

export function PlainBody({ entryId, body, highlights }: { entryId?: string; body: string; highlights: readonly PageHighlight[] }) {
  return (
    <div className="mor-text whitespace-pre-wrap break-words" data-hl-root={entryId}>
      {plainPieces(body).map((piece) => {
        const marks = <HighlightMarks key={piece.from} text={piece.text} from={piece.from} highlights={highlights} />;
        const url = piece.url ? safeUrl(piece.url) : null;
        if (!url) return marks;
        return (
          <a
            key={piece.from}
            href={url}
            rel="noreferrer noopener"
            referrerPolicy="no-referrer"
            className="mor-link"
            {...linkHandlers(url)}
          >
            {marks}
          </a>
        );
      })}
    </div>
  );
}

export interface ThoughtTextProps {
  entryId?: string;
  body: string;
  highlights?: readonly PageHighlight[];
  onEdit?: () => void;
  className?: string;
  /** Lines shown before "Show all"; none folds nothing. */
  foldLines?: number | null;
}

const kNoHighlights: PageHighlight[] = [];

export const ThoughtText = memo(function ThoughtText({
  entryId,
  body,
  highlights = kNoHighlights,
  onEdit,
  className,
  foldLines = kFoldLines,
}: ThoughtTextProps) {
  const box = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el || foldLines === null) return;
    const measure = () => setOverflows(el.scrollHeight - el.clientHeight > kOverflowSlack);
    measure();
    return watchSize(el, measure);
  }, [body, foldLines, open]);
  const markdown = looksLikeMarkdown(body);
  const folded = foldLines !== null && !open;
  return (
    <div className={className}>
      <div
        ref={box}
        className="mor-thought-text"
        style={folded ? { maxHeight: `${foldLines * 1.5}em`, overflow: "hidden" } : undefined}
        onDoubleClick={onEdit}
      >
        {markdown ? (
          <MarkdownView text={body} entryId={entryId} highlights={highlights} />
        ) : (
          <PlainBody entryId={entryId} body={body} highlights={highlights} />
        )}
      </div>
      {foldLines !== null && (overflows || open) && (
        <button type="button" className="mt-0.5 text-xs text-muted-foreground hover:underline" onClick={() => setOpen(!open)}>
          {open ? "Show less" : "Show all"}
        </button>
      )}
    </div>
  );
});
