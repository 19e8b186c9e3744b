import { describe, expect, it } from "vitest";
import { DAY, HOUR, MINUTE, dateTimeLabel, fullDateTimeLabel, plural, relativeTime, snippetParts, timeLabel } from "./format";

const now = new Date(2025, 5, 15, 12, 0, 0).getTime();
const SEC = 1000;

describe("relativeTime", () => {
  it.each([
    ["in the future", -5 * MINUTE, "just now"],
    ["0 s", 0, "just now"],
    ["44 s", 44 * SEC, "just now"],
    ["45 s", 45 * SEC, "1 min ago"],
    ["89 s", 89 * SEC, "1 min ago"],
    ["90 s", 90 * SEC, "2 min ago"],
    ["59 min 40 s", 59 * MINUTE + 40 * SEC, "60 min ago"],
    ["1 hour", HOUR, "1 hour ago"],
    ["1 h 29 min", HOUR + 29 * MINUTE, "1 hour ago"],
    ["1 h 30 min", HOUR + 30 * MINUTE, "2 hours ago"],
    ["23 h 30 min", 23 * HOUR + 30 * MINUTE, "24 hours ago"],
    ["1 day", DAY, "yesterday"],
    ["1 day 23 h", DAY + 23 * HOUR, "yesterday"],
    ["2 days", 2 * DAY, "2 days ago"],
    ["6 days", 6 * DAY, "6 days ago"],
    ["7 days", 7 * DAY, "1 week ago"],
    ["13 days", 13 * DAY, "1 week ago"],
    ["14 days", 14 * DAY, "2 weeks ago"],
    ["29 days", 29 * DAY, "4 weeks ago"],
  ])("%s ago reads %s", (_name, d, text) => {
    expect(relativeTime(now - d, now)).toBe(text);
  });

  it.each([
    [30, false],
    [330, false],
    [331, true],
  ])("%i days shows a locale date (year: %s)", (days, withYear) => {
    const t = now - days * DAY;
    const expected = new Date(t).toLocaleDateString(undefined, {
      day: "numeric",
      month: "short",
      ...(withYear ? { year: "numeric" as const } : {}),
    });
    expect(relativeTime(t, now)).toBe(expected);
    expect(relativeTime(t, now).includes(String(new Date(t).getFullYear()))).toBe(withYear);
  });
});

describe("locale labels", () => {
  const t = new Date(2024, 2, 9, 7, 5).getTime();
  it.each([
    ["dateTimeLabel", dateTimeLabel, { weekday: "short", day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" }],
    ["timeLabel", timeLabel, { hour: "2-digit", minute: "2-digit" }],
    ["fullDateTimeLabel", fullDateTimeLabel, { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" }],
  ] as const)("%s", (_name, fn, options) => {
    expect(fn(t)).toBe(new Date(t).toLocaleString(undefined, options));
  });
});

describe("plural", () => {
  it.each([
    [0, "thought", undefined, "0 thoughts"],
    [1, "thought", undefined, "1 thought"],
    [2, "thought", undefined, "2 thoughts"],
    [1, "entry", "entries", "1 entry"],
    [3, "entry", "entries", "3 entries"],
    [0, "entry", "entries", "0 entries"],
  ])("%i %s (%s) is %s", (count, word, form, text) => {
    expect(plural(count, word, form)).toBe(text);
  });
});

describe("snippetParts", () => {
  it.each([
    ["", []],
    ["plain text", [{ text: "plain text", hit: false }]],
    ["a «b» c", [{ text: "a ", hit: false }, { text: "b", hit: true }, { text: " c", hit: false }]],
    ["«start» rest", [{ text: "start", hit: true }, { text: " rest", hit: false }]],
    ["end «hit»", [{ text: "end ", hit: false }, { text: "hit", hit: true }]],
    ["«a»«b»", [{ text: "a", hit: true }, { text: "b", hit: true }]],
    ["x «» y", [{ text: "x ", hit: false }, { text: "", hit: true }, { text: " y", hit: false }]],
    ["«a «b» c", [{ text: "a «b", hit: true }, { text: " c", hit: false }]],
    ["open « only", [{ text: "open « only", hit: false }]],
    ["a » b «c»", [{ text: "a » b ", hit: false }, { text: "c", hit: true }]],
  ])("%j", (snippet, parts) => {
    expect(snippetParts(snippet)).toEqual(parts);
  });
});
