import { beforeEach, describe, expect, it, vi } from "vitest";
import { clearReadingMark, kReadingMarksKept, readingMark, readingMarks, setReadingMark } from "./readingMarks";

beforeEach(() => readingMarks.setState({ marks: {} }));

describe("reading marks", () => {
  it("keeps one mark per panel and context, and tells observers only of real changes", () => {
    const seen = vi.fn();
    const stop = readingMarks.subscribe(seen);
    setReadingMark("p1", "c1", { id: "e1", cursor: "k1" });
    setReadingMark("p1", "c1", { id: "e1", cursor: "k1" });
    setReadingMark("p2", "c1", { id: "e2", cursor: null });
    stop();
    expect(seen).toHaveBeenCalledTimes(2);
    expect(readingMark("p1", "c1")).toEqual({ id: "e1", cursor: "k1" });
    expect(readingMark("p2", "c1")).toEqual({ id: "e2", cursor: null });
    expect(readingMark("p1", "c2")).toBeUndefined();
  });
});

describe("reading marks kept", () => {
  it("drops the mark written longest ago past the limit, and a rewrite makes a mark young again", () => {
    for (let i = 0; i < kReadingMarksKept; i++) setReadingMark("p", `c${i}`, { id: `e${i}`, cursor: null });
    setReadingMark("p", "c0", { id: "again", cursor: null });
    setReadingMark("p", "extra", { id: "x", cursor: null });
    expect(readingMark("p", "c0")).toEqual({ id: "again", cursor: null });
    expect(readingMark("p", "c1")).toBeUndefined();
    expect(Object.keys(readingMarks.getState().marks)).toHaveLength(kReadingMarksKept);
    clearReadingMark("p", "extra");
    expect(readingMark("p", "extra")).toBeUndefined();
  });
});
