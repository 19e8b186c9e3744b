// Keeping the Reader's focused row in view: 40 px clear at the top of the box, 16 px at the bottom.
export const kTopMargin = 40;
export const kBottomMargin = 16;

export interface Span {
  top: number;
  bottom: number;
}

/** Its bottom is below the top margin line and its top above the bottom margin line. */
export function comfortablyVisible(row: Span, box: Span): boolean {
  return row.bottom > box.top + kTopMargin && row.top < box.bottom - kBottomMargin;
}

/** How far the box must scroll (positive: down) to bring the row into view; 0 when it is. */
export function scrollToShow(row: Span, box: Span): number {
  const topLine = box.top + kTopMargin;
  const bottomLine = box.bottom - kBottomMargin;
  if (row.top < topLine || row.bottom - row.top > bottomLine - topLine) return row.top - topLine;
  if (row.bottom > bottomLine) return row.bottom - bottomLine;
  return 0;
}
