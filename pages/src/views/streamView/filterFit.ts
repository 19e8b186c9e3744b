// How many of the filter bar's buttons fit in its width, the rest going into "More".
export const kFilterGap = 4;

export interface FitInput {
  /** The offered buttons' widths, in the bar's order. */
  widths: readonly number[];
  /** The bar's inner width. */
  available: number;
  /** Widths of the buttons always shown after the filters (levels, clear). */
  fixed: readonly number[];
  /** The width of the "More" button. */
  more: number;
  gap?: number;
}

/** The row's width when `items` stand in it, `gap` apart. */
function rowWidth(items: readonly number[], gap: number): number {
  if (items.length === 0) return 0;
  let w = gap * (items.length - 1);
  for (const x of items) w += x;
  return w;
}

/** How many buttons, from the first, stay in the row. */
export function fitFilterButtons({ widths, available, fixed, more, gap = kFilterGap }: FitInput): number {
  if (rowWidth([...widths, ...fixed], gap) <= available) return widths.length;
  const reserved = rowWidth([...fixed, more], gap);
  let used = reserved;
  let n = 0;
  for (const w of widths) {
    const next = used + w + gap;
    if (next > available) break;
    used = next;
    n++;
  }
  return n;
}
