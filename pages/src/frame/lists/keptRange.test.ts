import { describe, expect, it } from "vitest";
import { withKeptRows } from "./keptRange";

describe("withKeptRows", () => {
  it.each([
    { shown: [3, 4, 5], kept: [], count: 10, drawn: [3, 4, 5] },
    { shown: [3, 4, 5], kept: [9], count: 10, drawn: [3, 4, 5, 9] },
    { shown: [3, 4, 5], kept: [0, null, 4], count: 10, drawn: [0, 3, 4, 5] },
    { shown: [3, 4, 5], kept: [8, 1, 8], count: 10, drawn: [1, 3, 4, 5, 8] },
    // A kept row that the list no longer has (it shrank since) is not drawn.
    { shown: [0, 1], kept: [2, -1], count: 2, drawn: [0, 1] },
  ])("draws $shown keeping $kept of $count as $drawn", ({ shown, kept, count, drawn }) => {
    expect(withKeptRows(shown, kept, count)).toEqual(drawn);
  });
});
