import { describe, expect, it } from "vitest";
import { rowRuns } from "./rowRuns";

describe("rowRuns", () => {
  const groupOf = (row: string) => (row.includes(":") ? row.split(":")[0] : undefined);
  it.each([
    { rows: [], runs: [] },
    { rows: ["head"], runs: [{ group: undefined, rows: ["head"] }] },
    {
      rows: ["head", "a:1", "a:2", "end", "b:1"],
      runs: [
        { group: undefined, rows: ["head"] },
        { group: "a", rows: ["a:1", "a:2"] },
        { group: undefined, rows: ["end"] },
        { group: "b", rows: ["b:1"] },
      ],
    },
    { rows: ["a:1", "b:1"], runs: [{ group: "a", rows: ["a:1"] }, { group: "b", rows: ["b:1"] }] },
  ])("cuts $rows into runs", ({ rows, runs }) => {
    expect(rowRuns(rows, groupOf)).toEqual(runs);
  });
});
