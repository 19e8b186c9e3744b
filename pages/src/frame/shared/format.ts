// How pages write times, dates, counts and search snippets.

export const MINUTE = 60_000;
export const HOUR = 3_600_000;
export const DAY = 86_400_000;

// One formatter per style, made on first use: making one per call costs far more than formatting,
// and a list of thousands of rows formats thousands of dates.
const formatters = new Map<string, Intl.DateTimeFormat>();
function formatWith(options: Intl.DateTimeFormatOptions, t: number): string {
  const key = JSON.stringify(options);
  let formatter = formatters.get(key);
  if (!formatter) formatters.set(key, (formatter = new Intl.DateTimeFormat(undefined, options)));
  return formatter.format(t);
}

const kDayMonth: Intl.DateTimeFormatOptions = { day: "numeric", month: "short" };
const kDayMonthYear: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric" };

/** A short text of how long ago `t` was. */
export function relativeTime(t: number, now: number = Date.now()): string {
  const d = now - t;
  if (d < 45_000) return "just now";
  if (d < HOUR) return `${Math.max(1, Math.round(d / MINUTE))} min ago`;
  if (d < DAY) {
    const h = Math.round(d / HOUR);
    return `${h} hour${h === 1 ? "" : "s"} ago`;
  }
  const n = Math.floor(d / DAY);
  if (n === 1) return "yesterday";
  if (n < 7) return `${n} days ago`;
  if (n < 30) {
    const w = Math.floor(n / 7);
    return `${w} week${w === 1 ? "" : "s"} ago`;
  }
  return formatWith(n > 330 ? kDayMonthYear : kDayMonth, t);
}

export function dateTimeLabel(t: number): string {
  return formatWith({ weekday: "short", day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" }, t);
}

const kTime: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit" };
const kFullDateTime: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" };

export function timeLabel(t: number): string {
  return formatWith(kTime, t);
}

export function fullDateTimeLabel(t: number): string {
  return formatWith(kFullDateTime, t);
}

export function plural(count: number, word: string, pluralForm: string = `${word}s`): string {
  return `${count} ${count === 1 ? word : pluralForm}`;
}

export interface SnippetPart {
  text: string;
  hit: boolean;
}

/** Splits a search snippet on its «hit» markers. */
export function snippetParts(snippet: string): SnippetPart[] {
  const parts: SnippetPart[] = [];
  const pair = /«([^»]*)»/g;
  let last = 0;
  for (const m of snippet.matchAll(pair)) {
    const start = m.index;
    if (start > last) parts.push({ text: snippet.slice(last, start), hit: false });
    parts.push({ text: m[1], hit: true });
    last = start + m[0].length;
  }
  if (last < snippet.length) parts.push({ text: snippet.slice(last), hit: false });
  return parts;
}
