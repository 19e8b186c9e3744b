// Draws a thought's highlights into its rendered Markdown, and wraps every highlightable piece
// of text in a span that says where it stands in the stored body, so a selection can be
// turned back into body offsets.
import type { Element, ElementContent, Nodes, Root, Text } from "hast";
import { markClass, splitByHighlights, type PageHighlight } from "../../frame/stream/highlightSegments";

// White space directly under these is layout, not text.
const kLayoutParents = new Set(["table", "thead", "tbody", "tfoot", "tr", "ul", "ol"]);

function markElement(h: PageHighlight, children: ElementContent[]): Element {
  return {
    type: "element",
    tagName: "mark",
    properties: { className: markClass(h.color).split(" "), dataHl: h.id, dataHs: h.start, dataHe: h.end },
    children,
  };
}

function sourceSpan(so: number, sl: number, exact: boolean, children: ElementContent[]): Element {
  return {
    type: "element",
    tagName: "span",
    properties: { dataSo: so, dataSl: sl, dataSx: exact ? 1 : 0 },
    children,
  };
}

function newestCovering(highlights: readonly PageHighlight[], from: number, to: number): PageHighlight | null {
  let top: PageHighlight | null = null;
  for (const h of highlights) {
    if (!h.resolved || h.start > from || h.end < to) continue;
    if (!top || (h.created_at ?? 0) > (top.created_at ?? 0) || ((h.created_at ?? 0) === (top.created_at ?? 0) && h.id > top.id))
      top = h;
  }
  return top;
}

/** The pieces of one text node: its source span holding plain text and marks. */
function placeText(source: string, node: Text, highlights: readonly PageHighlight[]): Element | null {
  const r = node.position?.start.offset;
  const i = node.position?.end.offset;
  if (r === undefined || i === undefined) return null;
  const text = node.value;
  const stretch = source.slice(r, i);
  let start = -1;
  if (stretch === text) start = r;
  else {
    const at = stretch.indexOf(text);
    if (at >= 0) start = r + at;
  }
  if (start < 0) {
    const h = newestCovering(highlights, r, i);
    const inner: ElementContent = { type: "text", value: text };
    return sourceSpan(r, i - r, false, [h ? markElement(h, [inner]) : inner]);
  }
  const children: ElementContent[] = splitByHighlights(start, start + text.length, highlights).map((seg) => {
    const piece: Text = { type: "text", value: text.slice(seg.from - start, seg.to - start) };
    return seg.highlight ? markElement(seg.highlight, [piece]) : piece;
  });
  return sourceSpan(start, text.length, true, children);
}

/** The rehype transform; runs after the Markdown is turned into HTML and before code highlighting. */
export function markHighlights(options: { source: string; highlights: readonly PageHighlight[] }) {
  const { source, highlights } = options;
  return (tree: Root) => {
    const walk = (node: Root | Element) => {
      if (node.type === "element" && node.tagName === "pre") return;
      const parentName = node.type === "root" ? "root" : node.tagName;
      node.children = (node.children as Nodes[]).map((child) => {
        if (child.type === "element") {
          walk(child);
          return child;
        }
        if (child.type !== "text" || child.value === "") return child;
        if (child.value.trim() === "" && (parentName === "root" || kLayoutParents.has(parentName))) return child;
        return placeText(source, child, highlights) ?? child;
      }) as typeof node.children;
    };
    walk(tree);
  };
}
