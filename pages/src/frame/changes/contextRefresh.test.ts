import { describe, expect, it } from "vitest";
import { contextRefresh } from "./contextRefresh";
import { emptyPlan } from "./refreshPlan";

const ids = (n: number) => Array.from({ length: n }, (_, i) => `c${i}`);

describe("contextRefresh", () => {
  it.each([
    [0, false, "none"],
    [1, false, "summaries"],
    [200, false, "summaries"],
    [201, false, "all"],
    [0, true, "all"],
  ])("%i changed contexts (whole list asked: %s) go by %s", (count, all, kind) => {
    const plan = emptyPlan();
    ids(count).forEach((id) => plan.summaries.add(id));
    plan.allSummaries = all;
    const refresh = contextRefresh(plan);
    expect(refresh.kind).toBe(kind);
    if (refresh.kind === "summaries") expect(refresh.ids).toEqual(ids(count));
  });
});
