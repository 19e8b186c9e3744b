import { describe, expect, it } from "vitest";
import { buildThreadTree } from "../../frame/stream/threadTree";
import { entry as makeEntry, link } from "../../frame/stream/fixtures";
import { planDeletion } from "./deletePlan";
import { buildReadingOrder, resolveFocus, rootCursor } from "./readingOrder";

let clock = 0;
const entry = (id: string, parent: string | null = null, kind = "thought") => makeEntry(id, ++clock, { parent_id: parent, kind });
const answers = (from: string, to: string) => link(`${from}-${to}`, from, to);

// r1 ─ q (question, answered by a1 and a2) ─ k1 ─ k2 ; r2 ; r3
const entries = [
  entry("r1"),
  entry("q", "r1", "question"),
  entry("a1"),
  entry("a2"),
  entry("k1", "q"),
  entry("k2", "k1"),
  entry("r2"),
  entry("r3"),
];
const links = [answers("a1", "q"), answers("a2", "q")];
const tree = buildThreadTree(entries, links);
const allOpen = buildReadingOrder(tree, () => true);
const ids = (o: ReturnType<typeof buildReadingOrder>) => o.items.map((i) => i.entry.id);

describe("the reading order", () => {
  it("walks each thought, its answers, then its open branch", () => {
    expect(ids(allOpen)).toEqual(["r1", "q", "a1", "a2", "k1", "k2", "r2", "r3"]);
    expect(allOpen.items[2]).toMatchObject({ answerOf: "q", parent: "q" });
    expect(allOpen.items[1]).toMatchObject({ canFold: true, open: true, depth: 1 });
  });

  it("leaves closed branches out but still knows where their thoughts hang", () => {
    const closed = buildReadingOrder(tree, (id) => id === "r1");
    expect(ids(closed)).toEqual(["r1", "q", "a1", "a2", "r2", "r3"]);
    expect(resolveFocus({ markId: "k2", order: closed, deleted: () => false, earlier: null })).toEqual({ how: "ancestor", id: "q" });
    expect(rootCursor(closed, "k2")).toBe(`${entries[0].created_at}:r1`);
  });

  it("moves a focus on a deleted thought to the next thought that stays, else the one before", () => {
    const after = buildReadingOrder(buildThreadTree(entries.filter((e) => e.id !== "r2"), links), () => true);
    expect(resolveFocus({ markId: "r2", order: after, deleted: (id) => id === "r2", earlier: allOpen })).toEqual({
      how: "neighbour",
      id: "r3",
    });
    const last = buildReadingOrder(buildThreadTree(entries.filter((e) => e.id !== "r3"), links), () => true);
    expect(resolveFocus({ markId: "r3", order: last, deleted: () => true, earlier: allOpen })).toEqual({ how: "neighbour", id: "r2" });
    expect(resolveFocus({ markId: "r3", order: last, deleted: () => false, earlier: allOpen })).toEqual({ how: "none" });
  });
});

describe("planning a deletion", () => {
  it.each([
    ["a leaf goes alone and the focus climbs to its parent", "k2", { below: 0, answersKept: 0, next: "k1" }],
    ["a question takes its branch, keeps its answers", "q", { below: 2, answersKept: 2, next: "r1" }],
    ["a root takes everything beneath it, the focus goes to the first that stays", "r1", { below: 3, answersKept: 2, next: "a1" }],
    ["the last root hands the focus back", "r3", { below: 0, answersKept: 0, next: "r2" }],
    ["an answer goes alone, its question takes the focus", "a2", { below: 0, answersKept: 0, next: "q" }],
  ])("%s", (_name, id, expected) => {
    const plan = planDeletion(entries, tree, allOpen, id);
    expect({ below: plan.below, answersKept: plan.answersKept, next: plan.next }).toEqual(expected);
  });

  it("counts what is beneath in the window, shown or not", () => {
    const closed = buildReadingOrder(tree, () => false);
    expect(planDeletion(entries, tree, closed, "r1")).toMatchObject({ goes: ["r1", "q", "k1", "k2"], below: 3, next: "r2" });
  });
});
