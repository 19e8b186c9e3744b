// Measuring and restoring the reading place of a scroll box over keyed items.
import type { StreamSpot } from "../../frame/stream/types";

export const kStickPx = 80;

export interface PlacedItem {
  key: string;
  cursor: string;
}

/** The first item whose bottom is below the box's top edge, with its offset from that edge. */
export function measurePlace(box: HTMLElement, items: readonly PlacedItem[], atNewestEnd: boolean): StreamSpot | null {
  const top = box.getBoundingClientRect().top;
  const atEnd = atNewestEnd && box.scrollHeight - box.scrollTop - box.clientHeight < kStickPx;
  // The drawn items stand one under another, so the first one reaching below the top is
  // found by halving: this runs on every scroll, over hundreds of items.
  const drawn = box.querySelectorAll<HTMLElement>(":scope > [data-item-key]");
  let low = 0;
  let high = drawn.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (drawn[mid].getBoundingClientRect().bottom > top) high = mid;
    else low = mid + 1;
  }
  if (low === drawn.length) return null;
  const el = drawn[low];
  const key = el.getAttribute("data-item-key");
  const item = items.find((it) => it.key === key);
  if (!item) return null;
  return { key: item.key, cursor: item.cursor, offset: el.getBoundingClientRect().top - top, atEnd };
}

/** Scrolls so that the item `key` is again `offset` below the box's top; false when it is not drawn. */
export function restorePlace(box: HTMLElement, key: string, offset: number): boolean {
  const el = box.querySelector<HTMLElement>(`[data-item-key="${CSS.escape(key)}"]`);
  if (!el) return false;
  const now = el.getBoundingClientRect().top - box.getBoundingClientRect().top;
  box.scrollTop += now - offset;
  return true;
}

export function toBottom(box: HTMLElement): void {
  box.scrollTop = box.scrollHeight;
}

export function nearBottom(box: HTMLElement): boolean {
  return box.scrollHeight - box.scrollTop - box.clientHeight < kStickPx;
}
