// The work timer's records as the program sends them, and the arithmetic the
// title-bar timer shows: local day bounds, elapsed times, today's totals with
// the running part, and the three duration formats.

export type WorkMode = "deep" | "shallow";

export interface WorkSession {
  id: string;
  mode: WorkMode;
  state: "running" | "paused" | "stopped";
  started_at: number;
  ended_at: number | null;
  duration_ms: number;
  running_since: number | null;
  stop_reason: string | null;
}

export interface WorkStatus {
  current: WorkSession | null;
  last: WorkSession | null;
}

export interface DayTotal {
  from: number;
  to: number;
  deep_ms: number;
  shallow_ms: number;
}

/** Today's totals as last asked for, with the page time of the asking. */
export interface TodayTotals {
  from: number;
  to: number;
  deep: number;
  shallow: number;
  at: number;
}

export const workModes: readonly WorkMode[] = ["deep", "shallow"];
export const modeLabel: Record<WorkMode, string> = { deep: "Deep Work", shallow: "Shallow Work" };

/** `days + 1` local midnights from the start of the day holding `time`, on the local calendar (23 or 25 h days included). */
export function dayBounds(time: number, days = 1): number[] {
  const start = new Date(time);
  const bounds: number[] = [];
  for (let k = 0; k <= days; k++)
    bounds.push(new Date(start.getFullYear(), start.getMonth(), start.getDate() + k).getTime());
  return bounds;
}

/** The session's time at `t`: its closed intervals plus the running one so far. */
export function elapsedMs(session: WorkSession, t: number): number {
  return session.duration_ms + (session.running_since != null ? Math.max(0, t - session.running_since) : 0);
}

const two = (n: number) => String(n).padStart(2, "0");

/** Whole minutes: "45m", or "1h 05m" from an hour on. */
export function formatShort(ms: number): string {
  const minutes = Math.floor(Math.max(0, ms) / 60_000);
  if (minutes < 60) return `${minutes}m`;
  return `${Math.floor(minutes / 60)}h ${two(minutes % 60)}m`;
}

/** "01:05:09". */
export function formatClock(ms: number): string {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  return `${two(Math.floor(seconds / 3600))}:${two(Math.floor(seconds / 60) % 60)}:${two(seconds % 60)}`;
}

/** "5:09" under an hour, else "1:05:09". */
export function formatCompact(ms: number): string {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  const hours = Math.floor(seconds / 3600);
  const rest = `${two(seconds % 60)}`;
  if (hours === 0) return `${Math.floor(seconds / 60)}:${rest}`;
  return `${hours}:${two(Math.floor(seconds / 60) % 60)}:${rest}`;
}

export interface ShownTotals {
  deep: number;
  shallow: number;
  total: number;
}

/**
 * Today's totals at `now`: the stored ones, plus the part of the running interval that came after
 * they were asked for and lies inside today.
 */
export function shownTotals(today: TodayTotals | null, current: WorkSession | null, now: number): ShownTotals {
  let deep = today?.deep ?? 0;
  let shallow = today?.shallow ?? 0;
  if (today && current?.state === "running" && current.running_since != null) {
    const from = Math.max(today.at, current.running_since, today.from);
    const live = Math.max(0, Math.min(now, today.to) - from);
    if (current.mode === "deep") deep += live;
    else shallow += live;
  }
  return { deep, shallow, total: deep + shallow };
}

/** The note after a crash: the last session was recovered today and nothing runs since. */
export function recoveryNote(status: WorkStatus | null, today: TodayTotals | null, locale?: string): string | null {
  const last = status?.last;
  if (!status || status.current || !last || last.stop_reason !== "recovered" || last.ended_at == null) return null;
  if (!today || last.ended_at < today.from) return null;
  const time = new Date(last.ended_at).toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit" });
  return `${modeLabel[last.mode]} was stopped at ${time}: the app had closed without quitting.`;
}
