// What the stream list draws, in time order: root thoughts, attachments and checkpoints,
// and how they group into days and runs of closely spaced items.
import { comparePosition } from "../../frame/stream/compare";
import type { Entry } from "../../frame/stream/types";

export const kGroupGapMs = 900_000;

export interface StreamRef {
  id: string;
  kind: string;
  title: string;
  locator: string;
  mime: string | null;
  size: number | null;
  created_at: number;
  width?: number | null;
  height?: number | null;
  thumb_w?: number | null;
  thumb_h?: number | null;
}

export interface StreamCheckpoint {
  id: string;
  kind: string;
  note: string | null;
  created_at: number;
}

export type StreamItem =
  | { type: "thought"; id: string; created_at: number; key: string; cursor: string; entry: Entry }
  | { type: "file"; id: string; created_at: number; key: string; cursor: string; ref: StreamRef }
  | { type: "checkpoint"; id: string; created_at: number; key: string; cursor: string; checkpoint: StreamCheckpoint };

/** The list's view of the filter: none at all, or which parts are on. */
export interface ItemFilter {
  /** Any filter is in force. */
  any: boolean;
  /** "Files" is among the filters. */
  files: boolean;
  /** "Files" is the only filter: no thoughts are shown. */
  onlyFiles: boolean;
}

export const kNoItemFilter: ItemFilter = { any: false, files: false, onlyFiles: false };

export interface ItemSources {
  roots: readonly Entry[];
  older: boolean;
  newer: boolean;
  references: readonly StreamRef[];
  checkpoints: readonly StreamCheckpoint[];
  filter: ItemFilter;
}

const item = <T extends StreamItem["type"]>(type: T, id: string, created_at: number) => ({
  type,
  id,
  created_at,
  key: type + ":" + id,
  cursor: created_at + ":" + id,
});

export function buildStreamItems(src: ItemSources): StreamItem[] {
  const { roots, filter } = src;
  const from = src.older && roots.length > 0 ? roots[0].created_at : -Infinity;
  const to = src.newer && roots.length > 0 ? roots[roots.length - 1].created_at : Infinity;
  const inSpan = (t: number) => t >= from && t <= to;
  const items: StreamItem[] = [];
  if (!filter.onlyFiles) for (const entry of roots) items.push({ ...item("thought", entry.id, entry.created_at), entry });
  for (const ref of src.references) {
    if (ref.kind !== "attachment") continue;
    if (filter.any ? filter.files : inSpan(ref.created_at)) items.push({ ...item("file", ref.id, ref.created_at), ref });
  }
  if (!filter.any)
    for (const checkpoint of src.checkpoints)
      if (checkpoint.kind !== "auto" && inSpan(checkpoint.created_at))
        items.push({ ...item("checkpoint", checkpoint.id, checkpoint.created_at), checkpoint });
  return items.sort(comparePosition);
}

export interface ItemGroup {
  newDay: boolean;
  start: boolean;
  gap: boolean;
  separator: boolean;
}

// An item's calendar day, kept with the item: the list groups what it draws again on each frame
// that brings in more of an older page, over the same items.
const itemDays = new WeakMap<StreamItem, string>();
function dayOf(it: StreamItem): string {
  let day = itemDays.get(it);
  if (day === undefined) itemDays.set(it, (day = new Date(it.created_at).toDateString()));
  return day;
}

export function groupItems(items: readonly StreamItem[]): ItemGroup[] {
  return items.map((it, i) => {
    const prev = i > 0 ? items[i - 1] : undefined;
    const newDay = !prev || dayOf(prev) !== dayOf(it);
    const start =
      it.type !== "checkpoint" &&
      (!prev || newDay || prev.type === "checkpoint" || it.created_at - prev.created_at >= kGroupGapMs);
    const gap = start && !newDay && prev !== undefined;
    return { newDay, start, gap, separator: gap && prev?.type !== "checkpoint" };
  });
}

// Made once: a date written out builds its formatter anew on each call otherwise.
let dayFormats: { thisYear: Intl.DateTimeFormat; otherYear: Intl.DateTimeFormat } | null = null;
function dayFormat(otherYear: boolean): Intl.DateTimeFormat {
  dayFormats ??= {
    thisYear: new Intl.DateTimeFormat(undefined, { weekday: "long", day: "numeric", month: "long" }),
    otherYear: new Intl.DateTimeFormat(undefined, { weekday: "long", day: "numeric", month: "long", year: "numeric" }),
  };
  return otherYear ? dayFormats.otherYear : dayFormats.thisYear;
}

/** The sticky day header: "Today", "Yesterday", else the day written out, the year only when not this one. */
export function dayLabel(t: number, now: number = Date.now()): string {
  const day = new Date(t);
  const today = new Date(now);
  if (day.toDateString() === today.toDateString()) return "Today";
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (day.toDateString() === yesterday.toDateString()) return "Yesterday";
  return dayFormat(day.getFullYear() !== today.getFullYear()).format(day);
}
