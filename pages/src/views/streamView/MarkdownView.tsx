// A body rendered as Markdown: GitHub extensions, raw HTML as text, links through `safeUrl`
// that open outside, images never loaded, and a thought's highlights drawn in.
import { memo, useEffect, useMemo, useState, type ComponentProps, type ReactNode } from "react";
import type { Components } from "react-markdown";
import type { PageHighlight } from "../../frame/stream/highlightSegments";
import { useMarkdownPipeline } from "./markdownLoader";
import { linkHandlers } from "./openLink";
import { safeUrl } from "./safeUrl";

export const kImageLinkTitle = "An image. It is not loaded here; this opens it in your browser";

export function SafeLink({ href, children }: { href: string | undefined; children: ReactNode }) {
  const url = safeUrl(href);
  const empty = children === undefined || children === null || (Array.isArray(children) && children.length === 0);
  if (!url) return <>{empty ? href : children}</>;
  return (
    <a href={url} rel="noreferrer noopener" referrerPolicy="no-referrer" className="mor-link" {...linkHandlers(url)}>
      {empty ? href : children}
    </a>
  );
}

function ImageLink({ src, alt }: { src?: string | Blob; alt?: string }) {
  const url = typeof src === "string" ? safeUrl(src) : null;
  const label = alt && alt !== "" ? alt : "image";
  if (!url) return <>{alt ?? ""}</>;
  return (
    <a
      href={url}
      rel="noreferrer noopener"
      referrerPolicy="no-referrer"
      className="mor-link"
      title={kImageLinkTitle}
      {...linkHandlers(url)}
    >
      {`Image: ${label}`}
    </a>
  );
}

type HeadingProps = ComponentProps<"h1"> & { node?: unknown };
const heading = (Tag: "h4" | "h5" | "h6") =>
  function ShiftedHeading({ node: _node, ...props }: HeadingProps) {
    return <Tag {...props} />;
  };

const baseComponents: Components = {
  a: ({ href, children }) => <SafeLink href={href}>{children}</SafeLink>,
  img: ({ src, alt }) => <ImageLink src={src} alt={alt} />,
  pre: ({ node: _node, ...props }) => <pre tabIndex={0} {...props} />,
  table: ({ node: _node, ...props }) => (
    <div className="md-table" tabIndex={0}>
      <table {...props} />
    </div>
  ),
  // Raw HTML is shown as text, so the only input is a task-list item's box: read-only, drawn by `md-check`.
  input: ({ checked }) => (
    <span className="md-check" role="checkbox" aria-checked={checked ? "true" : "false"} aria-readonly="true" />
  ),
};

const thoughtComponents: Components = {
  ...baseComponents,
  h1: heading("h4"),
  h2: heading("h5"),
  h3: heading("h6"),
  h4: heading("h6"),
  h5: heading("h6"),
  h6: heading("h6"),
};

export interface MarkdownViewProps {
  text: string;
  /** Given for a thought: headings go three levels down and highlights are drawn. */
  entryId?: string;
  highlights?: readonly PageHighlight[];
  className?: string;
}

const kNoHighlights: PageHighlight[] = [];

export const MarkdownView = memo(function MarkdownView({ text, entryId, highlights, className }: MarkdownViewProps) {
  const pipeline = useMarkdownPipeline();
  // Counts the code colourings that arrived for this body, each a reason to draw it again.
  const [colourings, setColourings] = useState(0);
  const rendered = useMemo(() => {
    if (!pipeline) return null;
    void colourings;
    return entryId === undefined
      ? pipeline.renderMarkdown(text, { components: baseComponents })
      : pipeline.renderMarkdown(text, { components: thoughtComponents, highlights: highlights ?? kNoHighlights });
  }, [pipeline, text, entryId, highlights, colourings]);
  useEffect(() => {
    if (!pipeline || !rendered || rendered.awaitingColour.length === 0) return;
    let live = true;
    void pipeline.loadCodeColours(rendered.awaitingColour).then(() => {
      if (live) setColourings((n) => n + 1);
    });
    return () => {
      live = false;
    };
  }, [pipeline, rendered]);
  if (!rendered) return <div className={"md whitespace-pre-wrap break-words " + (className ?? "")}>{text}</div>;
  return (
    <div className={"md " + (className ?? "")} data-hl-root={entryId}>
      {rendered.element}
    </div>
  );
});
