// Turns a position in a thought's rendered text back into an offset in its stored body,
// through the source spans the highlight transform wrapped around every piece of text.

export type Edge = "start" | "end";

function numberAttr(el: Element, name: string): number {
  return Number(el.getAttribute(name) ?? "0");
}

function spanAround(root: Element, node: Node): Element | null {
  const el = node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement;
  const span = el?.closest("[data-so]") ?? null;
  return span && root.contains(span) ? span : null;
}

/** The body offset of a position inside `root`, or null when no source span lies on that side. */
export function sourceOffsetAt(root: Element, node: Node, offset: number, edge: Edge): number | null {
  const doc = root.ownerDocument;
  const span = spanAround(root, node);
  if (span) {
    const so = numberAttr(span, "data-so");
    const sl = numberAttr(span, "data-sl");
    if (span.getAttribute("data-sx") === "0") return edge === "start" ? so : so + sl;
    const before = doc.createRange();
    before.setStart(span, 0);
    before.setEnd(node, offset);
    return so + Math.min(before.toString().length, sl);
  }
  const at = doc.createRange();
  at.setStart(node, offset);
  at.collapse(true);
  const spans = [...root.querySelectorAll("[data-so]")];
  const whole = (el: Element) => {
    const r = doc.createRange();
    r.selectNodeContents(el);
    return r;
  };
  if (edge === "start") {
    const next = spans.find((s) => at.compareBoundaryPoints(Range.START_TO_START, whole(s)) <= 0);
    return next ? numberAttr(next, "data-so") : null;
  }
  const prev = spans.filter((s) => at.compareBoundaryPoints(Range.END_TO_END, whole(s)) >= 0).pop();
  return prev ? numberAttr(prev, "data-so") + numberAttr(prev, "data-sl") : null;
}
