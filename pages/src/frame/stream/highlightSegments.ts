// The highlight colours and how highlights cut a stretch of a thought's body into drawn pieces.
// Offsets are UTF-16 code units of the stored Markdown, the unit the vault stores.

export const HIGHLIGHT_COLORS = [
  { color: "yellow", label: "Yellow" },
  { color: "green", label: "Green" },
  { color: "blue", label: "Blue" },
  { color: "pink", label: "Pink" },
  { color: "violet", label: "Violet" },
] as const;

export type HighlightColor = (typeof HIGHLIGHT_COLORS)[number]["color"];

/** A highlight as the thought records carry it. */
export interface PageHighlight {
  id: string;
  start: number;
  end: number;
  color: string;
  resolved: boolean;
  created_at?: number;
  quoted_text?: string;
}

export interface HighlightSegment {
  from: number;
  to: number;
  highlight: PageHighlight | null;
}

function newer(a: PageHighlight, b: PageHighlight): PageHighlight {
  const ta = a.created_at ?? 0;
  const tb = b.created_at ?? 0;
  if (ta !== tb) return ta > tb ? a : b;
  return a.id > b.id ? a : b;
}

/** The pieces of [from, to): where highlights overlap, the newest is drawn; they never nest. */
export function splitByHighlights(from: number, to: number, highlights: readonly PageHighlight[]): HighlightSegment[] {
  const over = highlights.filter((h) => h.resolved && h.end > from && h.start < to);
  if (over.length === 0) return to > from ? [{ from, to, highlight: null }] : [];
  const cuts = new Set<number>([from, to]);
  for (const h of over) {
    cuts.add(Math.max(from, h.start));
    cuts.add(Math.min(to, h.end));
  }
  const points = [...cuts].sort((a, b) => a - b);
  const out: HighlightSegment[] = [];
  for (let i = 0; i + 1 < points.length; i++) {
    const a = points[i];
    const b = points[i + 1];
    let top: PageHighlight | null = null;
    for (const h of over) if (h.start <= a && h.end >= b) top = top ? newer(top, h) : h;
    const prev = out[out.length - 1];
    if (prev && prev.highlight === top) prev.to = b;
    else out.push({ from: a, to: b, highlight: top });
  }
  return out;
}

/** The class names of a mark of that colour. */
export function markClass(color: string): string {
  return `mor-hl mor-hl-${color}`;
}
