import { describe, expect, it } from "vitest";
import { anchorRow } from "./keepStill";

const seen = [
  { id: "a", top: 0 },
  { id: "b", top: 30 },
  { id: "c", top: 60 },
  { id: "d", top: 90 },
];
const order = (...ids: string[]) => new Map(ids.map((id, i) => [id, i] as const));

describe("the row the list holds still", () => {
  it.each([
    ["rows added above: the first one seen", order("x", "y", "a", "b", "c", "d"), "a"],
    ["the first one seen gone: the next one", order("b", "c", "d"), "b"],
    ["the first one moved to the end: one that kept its order", order("b", "c", "d", "a"), "b"],
    ["nothing seen is left", order("x"), null],
  ] as const)("%s", (_, now, id) => {
    expect(anchorRow(seen, now)?.id ?? null).toBe(id);
  });
});
