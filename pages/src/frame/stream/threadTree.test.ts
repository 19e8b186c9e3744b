import { describe, expect, it } from "vitest";
import { comparePosition, entryCursor, mergeKeepingSame, sameEntryView } from "./compare";
import { entry, link } from "./fixtures";
import { buildThreadTree, threadIds } from "./threadTree";

const ids = (list: { id: string }[]) => list.map((e) => e.id);

describe("positions and sameness", () => {
  it.each([
    [entry("a", 1), entry("b", 2), -1],
    [entry("b", 2), entry("a", 2), 1],
    [entry("a", 2), entry("a", 2), 0],
  ])("comparePosition %#", (a, b, sign) => {
    expect(Math.sign(comparePosition(a, b))).toBe(sign);
  });

  it("entryCursor", () => expect(entryCursor(entry("x", 42))).toBe("42:x"));

  it.each([
    [{}, true],
    [{ rev: 2 }, false],
    [{ moved_to: "c2" }, false],
    [{ highlights: [{ id: "h", start: 0, end: 1, color: "y", resolved: false }] }, false],
    [{ explorations: [{ id: "n", notes: 1, title: "t" }] }, false],
    [{ context_id: "other" }, true],
  ])("sameEntryView %#", (over, same) => {
    expect(sameEntryView(entry("a", 1), entry("a", 1, over))).toBe(same);
  });

  it("mergeKeepingSame keeps old objects and order, appends new keys", () => {
    const a = { k: "a", v: 1 }, b = { k: "b", v: 1 };
    const key = (x: { k: string }) => x.k;
    const same = (x: { v: number }, y: { v: number }) => x.v === y.v;
    const old = [a, b];
    expect(mergeKeepingSame(old, [{ k: "a", v: 1 }], key, same)).toBe(old);
    const out = mergeKeepingSame(old, [{ k: "c", v: 1 }, { k: "b", v: 2 }], key, same);
    expect(out.map((x) => x.k + x.v)).toEqual(["a1", "b2", "c1"]);
    expect(out[0]).toBe(a);
  });
});

describe("buildThreadTree", () => {
  it.each([
    {
      name: "answer whose question is not loaded stays a root",
      entries: [entry("a", 1)],
      links: [link("l", "a", "missing")],
      roots: ["a"],
    },
    {
      name: "children and answers nest, roots by created_at",
      entries: [entry("c", 3, { parent_id: "p" }), entry("p", 2), entry("q", 1), entry("ans", 4)],
      links: [link("l", "ans", "q")],
      roots: ["q", "p"],
    },
    {
      name: "thought under an answer becomes a root",
      entries: [entry("q", 1), entry("ans", 2), entry("k", 3, { parent_id: "ans" })],
      links: [link("l", "ans", "q")],
      roots: ["q", "k"],
    },
    {
      name: "self parent is a root",
      entries: [entry("a", 1, { parent_id: "a" })],
      links: [],
      roots: ["a"],
    },
  ])("$name", ({ entries, links, roots }) => {
    expect(ids(buildThreadTree(entries, links).roots)).toEqual(roots);
  });

  it("parent cycle is rescued so both thoughts show", () => {
    const t = buildThreadTree([entry("a", 1, { parent_id: "b" }), entry("b", 2, { parent_id: "a" })], []);
    expect(ids(t.roots)).toEqual(["a"]);
    expect(threadIds(t, "a")).toEqual(["a", "b"]);
    expect(t.childrenOf("b")).toEqual([]);
  });

  it("answer of two questions sits under both, first one used for movedAlong and the way up", () => {
    const es = [
      entry("q1", 1, { moved_to: "x", moved_at: 5 }),
      entry("q2", 2, { moved_to: "y", moved_at: 5 }),
      entry("a", 3, { moved_to: "x", moved_at: 5 }),
    ];
    const links = [link("l1", "a", "q1"), link("l2", "a", "q2")];
    const t = buildThreadTree(es, links);
    expect(ids(t.answersOf("q1"))).toEqual(["a"]);
    expect(ids(t.answersOf("q2"))).toEqual(["a"]);
    expect(t.movedAlong("a")).toBe(true);
    const f = buildThreadTree(es, links, { keepBranch: (e) => e.id === "a" });
    expect(ids(f.roots)).toEqual(["q1"]);
  });

  it.each([
    [{ moved_to: null }, { moved_to: "x", moved_at: 1 }, false],
    [{ moved_to: "x", moved_at: 1 }, { moved_to: "x", moved_at: 1 }, true],
    [{ moved_to: "x", moved_at: 1 }, { moved_to: "x", moved_at: 2 }, false],
  ])("movedAlong by parent %#", (child, parent, want) => {
    const t = buildThreadTree([entry("p", 1, parent), entry("c", 2, { parent_id: "p", ...child })], []);
    expect(t.movedAlong("c")).toBe(want);
  });

  it("flat tree keeps given order and answers, has no children", () => {
    const es = [entry("z", 9), entry("p", 1), entry("c", 2, { parent_id: "p" }), entry("a", 3)];
    const t = buildThreadTree(es, [link("l", "a", "p")], { flat: true });
    expect(ids(t.roots)).toEqual(["z", "p", "c"]);
    expect(t.childrenOf("p")).toEqual([]);
    expect(ids(t.answersOf("p"))).toEqual(["a"]);
    expect(t.nested).toBe(false);
  });

  it("keep only: threads without kept thoughts vanish, ancestors show kept paths", () => {
    const es = [
      entry("r", 1),
      entry("c1", 2, { parent_id: "r" }),
      entry("c2", 3, { parent_id: "r" }),
      entry("g", 4, { parent_id: "c1" }),
      entry("other", 5),
    ];
    const t = buildThreadTree(es, [], { keep: (e) => e.id === "g" });
    expect(t.filtered).toBe(true);
    expect(ids(t.roots)).toEqual(["r"]);
    expect(ids(t.childrenOf("r"))).toEqual(["c1"]);
    expect(t.pruned("r")).toBe(true);
    expect(t.matches("r")).toBe(false);
    expect(t.matches("g")).toBe(true);
    expect(t.wouldShow(entry("new", 9), "r")).toBe(false);
    expect(t.wouldShow(entry("new", 9), "other")).toBe(true);
  });

  it("keepRoot shows the whole thread", () => {
    const es = [entry("r", 1), entry("c", 2, { parent_id: "r" }), entry("s", 3)];
    const t = buildThreadTree(es, [], { keepRoot: (e) => e.id === "r" });
    expect(ids(t.roots)).toEqual(["r"]);
    expect(ids(t.childrenOf("r"))).toEqual(["c"]);
    expect(t.pruned("r")).toBe(false);
  });

  it("counts, links, reading order and stamps", () => {
    const es = [entry("r", 1), entry("c", 2, { parent_id: "r" }), entry("g", 3, { parent_id: "c" }), entry("a", 4)];
    const ls = [link("l", "a", "r"), link("m", "r", "r", "mentions", "n")];
    const t = buildThreadTree(es, ls);
    expect(t.belowCount("r")).toBe(2);
    expect(t.linksOf("r").map((l) => l.link.id)).toEqual(["l", "m", "m"]);
    expect(threadIds(t, "r")).toEqual(["r", "a", "c", "g"]);
    expect(t.stamp("r")).toBe(t.stamp("r"));
    expect(t.stamp("nope")).toBe("nope:?");
    const t2 = buildThreadTree([...es.slice(0, 2), entry("g", 3, { parent_id: "c", rev: 2 }), es[3]], ls);
    expect(t2.stamp("r")).not.toBe(t.stamp("r"));
    expect(t2.stamp("a")).toBe(t.stamp("a"));
  });
});
