// Local days follow the time zone of the moment: this file runs in one with clock changes.
process.env.TZ = "Europe/Berlin";

import { describe, expect, it } from "vitest";
import {
  dayBounds,
  formatClock,
  formatCompact,
  formatShort,
  recoveryNote,
  shownTotals,
  type TodayTotals,
  type WorkSession,
} from "./workTime";

const H = 3_600_000;
const M = 60_000;
const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();

function session(over: Partial<WorkSession>): WorkSession {
  return {
    id: "s",
    mode: "deep",
    state: "running",
    started_at: 0,
    ended_at: null,
    duration_ms: 0,
    running_since: null,
    stop_reason: null,
    ...over,
  };
}

describe("dayBounds", () => {
  it("gives local midnights, with the days of a clock change 23 and 25 hours long", () => {
    expect(new Date(0).getTimezoneOffset()).toBe(-60);
    const spring = dayBounds(local(2026, 3, 29, 15, 30), 1);
    expect(spring).toEqual([local(2026, 3, 29), local(2026, 3, 30)]);
    expect(spring[1] - spring[0]).toBe(23 * H);
    const autumn = dayBounds(local(2026, 10, 24, 0, 0), 3);
    expect(autumn.slice(1).map((b, k) => (b - autumn[k]) / H)).toEqual([24, 25, 24]);
    expect(new Date(autumn[2]).getHours()).toBe(0);
  });

  it("starts at the day holding the time, even in its last millisecond", () => {
    expect(dayBounds(local(2026, 5, 2) - 1)).toEqual([local(2026, 5, 1), local(2026, 5, 2)]);
    expect(dayBounds(local(2026, 5, 2))[0]).toBe(local(2026, 5, 2));
  });
});

describe("duration formats", () => {
  it.each([
    [0, "0m", "00:00:00", "0:00"],
    [59_999, "0m", "00:00:59", "0:59"],
    [5 * M + 9_000, "5m", "00:05:09", "5:09"],
    [45 * M + 59_000, "45m", "00:45:59", "45:59"],
    [H + 5 * M + 9_000, "1h 05m", "01:05:09", "1:05:09"],
    [12 * H + 30 * M, "12h 30m", "12:30:00", "12:30:00"],
    [123 * H, "123h 00m", "123:00:00", "123:00:00"],
    [-5_000, "0m", "00:00:00", "0:00"],
  ])("%i ms is %s, %s and %s", (ms, short, clock, compact) => {
    expect(formatShort(ms)).toBe(short);
    expect(formatClock(ms)).toBe(clock);
    expect(formatCompact(ms)).toBe(compact);
  });
});

describe("today's totals as shown", () => {
  const day = local(2026, 6, 10);
  const today: TodayTotals = { from: day, to: day + 24 * H, deep: 30 * M, shallow: 10 * M, at: day + 10 * H };

  it("add the running interval's part after the asking", () => {
    const running = session({ mode: "deep", running_since: day + 9 * H });
    expect(shownTotals(today, running, day + 10 * H + 5 * M)).toEqual({ deep: 35 * M, shallow: 10 * M, total: 45 * M });
    const shallow = session({ mode: "shallow", running_since: day + 10 * H + 2 * M });
    expect(shownTotals(today, shallow, day + 10 * H + 5 * M).shallow).toBe(13 * M);
  });

  it("cut the live part at the day's end and count nothing for a paused session", () => {
    const late = { ...today, at: day + 23 * H + 50 * M };
    const running = session({ running_since: day + 23 * H });
    expect(shownTotals(late, running, day + 24 * H + 30 * M).deep).toBe(30 * M + 10 * M);
    const paused = session({ state: "paused", running_since: null, duration_ms: H });
    expect(shownTotals(today, paused, day + 20 * H)).toEqual({ deep: 30 * M, shallow: 10 * M, total: 40 * M });
  });

  it("are 0 before the first answer", () => {
    expect(shownTotals(null, null, day)).toEqual({ deep: 0, shallow: 0, total: 0 });
  });
});

describe("recoveryNote", () => {
  const day = local(2026, 6, 10);
  const today: TodayTotals = { from: day, to: day + 24 * H, deep: 0, shallow: 0, at: day + 12 * H };
  const recovered = session({ state: "stopped", stop_reason: "recovered", ended_at: day + 9 * H + 7 * M, mode: "shallow" });

  it("tells when a session recovered today was stopped", () => {
    expect(recoveryNote({ current: null, last: recovered }, today, "en-GB")).toBe(
      "Shallow Work was stopped at 9:07: the app had closed without quitting.",
    );
  });

  it("is gone once another session runs, for an earlier day and for other stops", () => {
    expect(recoveryNote({ current: session({}), last: recovered }, today)).toBeNull();
    expect(recoveryNote({ current: null, last: { ...recovered, ended_at: day - 1 } }, today)).toBeNull();
    expect(recoveryNote({ current: null, last: { ...recovered, stop_reason: "stopped" } }, today)).toBeNull();
    expect(recoveryNote({ current: null, last: recovered }, null)).toBeNull();
  });
});
