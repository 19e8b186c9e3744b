// Keeps the rows the user looks at where they were when the list above them changes.
import { useLayoutEffect, useRef, type RefObject } from "react";
import { watchSize } from "../../frame/shared/sharedResize";

export interface RowPlace {
  id: string;
  top: number;
}

export interface ListPlace {
  atTop: boolean;
  /** The visible rows, in order, with their distance from the area's top. */
  rows: RowPlace[];
}

/**
 * The remembered row to hold still: the first one still present whose order against at least half
 * of the other remembered rows still present is unchanged, else the first one still present.
 */
export function anchorRow(before: readonly RowPlace[], order: ReadonlyMap<string, number>): RowPlace | null {
  const present = before.filter((r) => order.has(r.id));
  if (present.length === 0) return null;
  for (let i = 0; i < present.length; i++) {
    const mine = order.get(present[i].id)!;
    let same = 0;
    for (let j = 0; j < present.length; j++) {
      if (j === i) continue;
      const theirs = order.get(present[j].id)!;
      if (j < i === theirs < mine) same++;
    }
    if (same * 2 >= present.length - 1) return present[i];
  }
  return present[0];
}

const kRowSelector = "[data-task-row]";

function measure(area: HTMLElement): ListPlace {
  const box = area.getBoundingClientRect();
  const rows: RowPlace[] = [];
  for (const el of area.querySelectorAll<HTMLElement>(kRowSelector)) {
    const r = el.getBoundingClientRect();
    if (r.bottom < box.top || r.top > box.bottom) continue;
    rows.push({ id: el.dataset.taskRow ?? "", top: r.top - box.top });
  }
  return { atTop: area.scrollTop <= 0, rows };
}

function restore(area: HTMLElement, place: ListPlace): void {
  if (place.atTop) {
    area.scrollTop = 0;
    return;
  }
  const order = new Map<string, number>();
  const elements = new Map<string, HTMLElement>();
  area.querySelectorAll<HTMLElement>(kRowSelector).forEach((el, i) => {
    const id = el.dataset.taskRow ?? "";
    order.set(id, i);
    elements.set(id, el);
  });
  const anchor = anchorRow(place.rows, order);
  if (!anchor) return;
  const now = elements.get(anchor.id)!.getBoundingClientRect().top - area.getBoundingClientRect().top;
  const moved = now - anchor.top;
  if (Math.abs(moved) > 1) area.scrollTop += moved;
}

/** Holds the list still across changes of `rows`, and across changes of the area's size. */
export function useKeepStill(area: RefObject<HTMLElement | null>, rows: unknown): void {
  const place = useRef<ListPlace | null>(null);
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    if (place.current) restore(el, place.current);
    place.current = measure(el);
  }, [area, rows]);
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    const remember = () => {
      place.current = measure(el);
    };
    el.addEventListener("scroll", remember, { passive: true });
    const unwatch = watchSize(el, () => {
      if (place.current) restore(el, place.current);
      place.current = measure(el);
    });
    return () => {
      el.removeEventListener("scroll", remember);
      unwatch();
    };
  }, [area]);
}
