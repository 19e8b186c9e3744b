// Measuring and restoring the reading place of a scroll box over keyed items.
import type { StreamSpot } from "../stream/types";

export const kStickPx = 80;

export interface PlacedItem {
  key: string;
  cursor: string;
}

/** The first item whose bottom is below the box's top edge, with its offset from that edge. */
export function measurePlace(box: HTMLElement, items: readonly PlacedItem[], atNewestEnd: boolean): StreamSpot | null {
  const top = box.getBoundingClientRect().top;
  const atEnd = atNewestEnd && box.scrollHeight - box.scrollTop - box.clientHeight < kStickPx;
  for (const it of items) {
    const el = box.querySelector<HTMLElement>(`[data-item-key="${CSS.escape(it.key)}"]`);
    if (!el) continue;
    const r = el.getBoundingClientRect();
    if (r.bottom > top) return { key: it.key, cursor: it.cursor, offset: r.top - top, atEnd };
  }
  return null;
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
