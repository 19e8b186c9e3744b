import { describe, expect, it } from "vitest";
import { destinationFor, orderContexts, pickIndex } from "./contextPickers";

const contexts = [
  { id: "a", title: "A", extra: 1 },
  { id: "b", title: "B", extra: 2 },
];
const inbox = { id: "inbox", title: "Inbox" };

describe("destinationFor", () => {
  it.each([
    { id: "", out: inbox },
    { id: null, out: inbox },
    { id: "inbox", out: inbox },
    { id: "b", out: { id: "b", title: "B" } },
    { id: "gone", out: inbox },
  ])("$id", ({ id, out }) => expect(destinationFor(contexts, id, inbox)).toEqual(out));
});

describe("orderContexts", () => {
  const list = ["p", "q", "r", "s", "t"].map((id) => ({ id }));
  it.each([
    { active: "t", open: [], out: ["t", "p", "q", "r", "s"] },
    { active: "t", open: ["r", "q"], out: ["t", "r", "q", "p", "s"] },
    { active: null, open: ["s"], out: ["s", "p", "q", "r", "t"] },
    { active: "q", open: ["q", "gone"], out: ["q", "p", "r", "s", "t"] },
  ])("active $active, open $open", ({ active, open, out }) =>
    expect(orderContexts(list, active, open).map((c) => c.id)).toEqual(out),
  );
});

describe("pickIndex", () => {
  const ids = ["a", "b", "c"];
  it.each([
    { hi: "b", active: "c", query: true, out: 1 },
    { hi: null, active: "c", query: true, out: 0 },
    { hi: "gone", active: "c", query: false, out: 2 },
    { hi: null, active: null, query: false, out: 0 },
    { hi: null, active: "gone", query: false, out: 0 },
  ])("highlighted $hi, active $active, query $query", ({ hi, active, query, out }) =>
    expect(pickIndex(ids, hi, active, query)).toBe(out),
  );
});
