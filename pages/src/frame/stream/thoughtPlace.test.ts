import { describe, expect, it } from "vitest";
import { thoughtPlace } from "./thoughtPlace";

const entry = (id: string, parent_id: string | null, created_at: number) => ({ id, parent_id, created_at }) as never;
const reply = {
  threads: [
    { root_id: "a", entries: [entry("a", null, 5)] },
    { root_id: "r", entries: [entry("r", null, 10), entry("m", "r", 20), entry("d", "m", 30)] },
  ],
  links: [],
};

describe("thoughtPlace", () => {
  it.each([
    ["a root", "r", { rootCursor: "10:r", ancestors: [] }],
    ["a thought two levels down", "d", { rootCursor: "10:r", ancestors: ["m", "r"] }],
    ["a root of another thread", "a", { rootCursor: "5:a", ancestors: [] }],
    ["a thought the reply does not hold", "x", null],
  ])("of %s", (_case, id, place) => {
    expect(thoughtPlace(reply, id)).toEqual(place);
  });

  it("of nothing", () => {
    expect(thoughtPlace(undefined, "r")).toBeNull();
  });
});
