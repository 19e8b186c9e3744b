import { describe, expect, it } from "vitest";
import { splitByHighlights, type PageHighlight } from "./highlightSegments";

const hl = (id: string, start: number, end: number, created_at: number, resolved = true): PageHighlight => ({
  id,
  start,
  end,
  color: "yellow",
  resolved,
  created_at,
});

const shape = (segments: ReturnType<typeof splitByHighlights>) =>
  segments.map((s) => [s.from, s.to, s.highlight?.id ?? null]);

describe("splitByHighlights", () => {
  it("gives one plain piece without highlights and nothing for an empty range", () => {
    expect(shape(splitByHighlights(0, 5, []))).toEqual([[0, 5, null]]);
    expect(splitByHighlights(3, 3, [])).toEqual([]);
  });

  it("draws the newer of two overlapping highlights over their common stretch", () => {
    const older = hl("a", 2, 8, 100);
    const newerOne = hl("b", 5, 12, 200);
    expect(shape(splitByHighlights(0, 14, [older, newerOne]))).toEqual([
      [0, 2, null],
      [2, 5, "a"],
      [5, 12, "b"],
      [12, 14, null],
    ]);
    // Order of the list does not matter, and an older highlight inside a newer one vanishes.
    expect(shape(splitByHighlights(0, 10, [hl("n", 0, 10, 300), hl("o", 3, 4, 100)]))).toEqual([[0, 10, "n"]]);
  });

  it("breaks a tie of creation times by the greater id", () => {
    expect(shape(splitByHighlights(0, 4, [hl("b", 0, 4, 5), hl("a", 0, 4, 5)]))).toEqual([[0, 4, "b"]]);
  });

  it("clips highlights to the range and ignores unresolved ones", () => {
    expect(shape(splitByHighlights(4, 8, [hl("a", 0, 6, 1), hl("u", 6, 8, 2, false)]))).toEqual([
      [4, 6, "a"],
      [6, 8, null],
    ]);
  });
});
