import { describe, expect, it } from "vitest";
import { mergeSummaries, type ContextSummary } from "./mergeSummaries";

const ctx = (id: string, last_active_at: number, title = id): ContextSummary => ({ id, last_active_at, title });

describe("mergeSummaries", () => {
  const a = ctx("a", 30);
  const b = ctx("b", 20);
  const c = ctx("c", 10);
  const current = [a, b, c];

  it("gives the same list when nothing asked changed", () => {
    expect(mergeSummaries(current, ["b"], [ctx("b", 20)])).toBe(current);
    expect(mergeSummaries(current, [], [])).toBe(current);
  });

  it("ignores returned summaries that were not asked for", () => {
    expect(mergeSummaries(current, ["b"], [ctx("b", 20), ctx("z", 99)])).toBe(current);
  });

  it.each<[string, string[], ContextSummary[], string[]]>([
    ["replaces a changed one in place", ["b"], [ctx("b", 20, "renamed")], ["a", "b", "c"]],
    ["moves one that became active to the front", ["c"], [ctx("c", 40)], ["c", "a", "b"]],
    ["drops an asked one that did not come back", ["b"], [], ["a", "c"]],
    ["appends a new one, sorted", ["n"], [ctx("n", 25)], ["a", "n", "b", "c"]],
    ["keeps ties in their order", ["c"], [ctx("c", 20)], ["a", "b", "c"]],
  ])("%s", (_, asked, returned, ids) => {
    const merged = mergeSummaries(current, asked, returned);
    expect(merged).not.toBe(current);
    expect(merged.map((s) => s.id)).toEqual(ids);
  });

  it("keeps unchanged entries as the same objects", () => {
    const merged = mergeSummaries(current, ["a", "b"], [ctx("a", 30), ctx("b", 20, "renamed")]);
    expect(merged[0]).toBe(a);
    expect(merged[1]).not.toBe(b);
    expect(merged[1].title).toBe("renamed");
    expect(merged[2]).toBe(c);
  });

  it("does not re-sort when only other fields changed", () => {
    const unsorted = [ctx("x", 1), ctx("y", 5)];
    const merged = mergeSummaries(unsorted, ["x"], [ctx("x", 1, "new")]);
    expect(merged.map((s) => s.id)).toEqual(["x", "y"]);
  });
});
