import { describe, expect, it } from "vitest";
import { entry, link } from "./fixtures";
import {
  applyThreads,
  linkedEntryIds,
  mergeNewerPage,
  mergeOlderPage,
  mergePage,
  toWindow,
  trimWindow,
  windowHolds,
} from "./streamWindow";
import type { Entry, LinkView, StreamWindow } from "./types";

const win = (entries: Entry[], over: Partial<StreamWindow> = {}, links: LinkView[] = []): StreamWindow => ({
  entries,
  links,
  older: false,
  newer: false,
  flat: false,
  ...over,
});
const ids = (w: StreamWindow) => w.entries.map((e) => e.id);
const spot = (cursor: string, atEnd = false) => ({ key: "k", cursor, offset: 0, atEnd });
const many = (n: number, from = 0) => Array.from({ length: n }, (_, i) => entry("e" + String(from + i).padStart(4, "0"), from + i));

describe("windowHolds", () => {
  const body = [entry("a", 10), entry("b", 20)];
  it.each([
    { name: "no spot", w: win(body, { older: true, newer: true }), s: null, want: true },
    { name: "at end, newer set", w: win(body, { newer: true }), s: spot("", true), want: false },
    { name: "at end, no newer", w: win(body, { older: true }), s: spot("", true), want: true },
    { name: "empty complete window", w: win([]), s: spot("5:x"), want: true },
    { name: "empty with older", w: win([], { older: true }), s: spot("5:x"), want: false },
    { name: "before first with older", w: win(body, { older: true }), s: spot("5:x"), want: false },
    { name: "before first without older", w: win(body), s: spot("5:x"), want: true },
    { name: "at first root", w: win(body, { older: true, newer: true }), s: spot("10:a"), want: true },
    { name: "after last with newer", w: win(body, { newer: true }), s: spot("20:c"), want: false },
    { name: "id with colon", w: win(body, { older: true, newer: true }), s: spot("15:x:y"), want: true },
  ])("$name", ({ w, s, want }) => expect(windowHolds(w, s)).toBe(want));
});

describe("paging", () => {
  it("toWindow marks filtered windows flat", () => {
    const w = toWindow({ entries: [], links: [], older: true, newer: false }, true);
    expect(w).toEqual({ entries: [], links: [], older: true, newer: false, flat: true });
  });

  it("merging equal thoughts gives the same objects", () => {
    const w = win([entry("a", 1), entry("b", 2)], {}, [link("l", "a", "b")]);
    const out = mergePage(w, { entries: [entry("b", 2), entry("a", 1)], links: [link("l", "a", "b")] });
    expect(out).toBe(w);
    const grown = mergePage(w, { entries: [entry("c", 0), entry("b", 2, { rev: 2 })], links: [] });
    expect(ids(grown)).toEqual(["c", "a", "b"]);
    expect(grown.entries[1]).toBe(w.entries[0]);
    expect(grown.entries[2]).not.toBe(w.entries[1]);
    expect(grown.links).toBe(w.links);
  });

  it("an older page past 300 threads drops the newest and sets newer", () => {
    const w = win(many(300, 1));
    const out = mergeOlderPage(w, { entries: [entry("e0000", 0)], links: [], older: false, newer: true });
    expect(out.entries).toHaveLength(300);
    expect(ids(out)[0]).toBe("e0000");
    expect(ids(out)).not.toContain("e0300");
    expect(out.newer).toBe(true);
    expect(out.older).toBe(false);
  });

  it("a newer page past the limit drops the oldest and sets older", () => {
    const w = win(many(3), { newer: true });
    const out = mergeNewerPage(w, { entries: [entry("z", 99)], links: [], older: true, newer: false }, 3);
    expect(ids(out)).toEqual(["e0001", "e0002", "z"]);
    expect(out.older).toBe(true);
    expect(out.newer).toBe(false);
  });

  it.each([
    { side: "newest" as const, keep: ["r1", "c1"], links: ["l1", "x"] },
    { side: "oldest" as const, keep: ["r2", "c2"], links: ["l2", "x"] },
  ])("trim $side drops whole threads and untouched links", ({ side, keep, links }) => {
    const w = win(
      [entry("r1", 1), entry("c1", 2, { parent_id: "r1" }), entry("r2", 3), entry("c2", 4, { parent_id: "r2" })],
      {},
      [link("l1", "c1", "r1", "mentions"), link("l2", "c2", "r2", "mentions"), link("x", "c1", "c2", "mentions")],
    );
    const out = trimWindow(w, side, 1);
    expect(ids(out)).toEqual(keep);
    expect(out.links.map((l) => l.link.id)).toEqual(links);
    expect(side === "newest" ? out.newer : out.older).toBe(true);
    expect(trimWindow(w, side, 2)).toBe(w);
  });
});

describe("applyThreads", () => {
  it("removes an asked thought the reply no longer holds, keeps unchanged objects", () => {
    const w = win([entry("r", 1), entry("c", 2, { parent_id: "r" }), entry("s", 3)]);
    const out = applyThreads(w, { threads: [{ root_id: "r", entries: [entry("r", 1)] }], links: [] }, ["c"]);
    expect(ids(out)).toEqual(["r", "s"]);
    expect(out.entries[0]).toBe(w.entries[0]);
    expect(out.entries[1]).toBe(w.entries[2]);
  });

  it("leaves out a thread newer than the last root when newer is set", () => {
    const w = win([entry("a", 1), entry("b", 2)], { newer: true });
    const reply = {
      threads: [
        { root_id: "n", entries: [entry("n", 9)] },
        { root_id: "m", entries: [entry("m", 1)] },
      ],
      links: [link("l", "n", "b", "mentions")],
    };
    const out = applyThreads(w, reply, ["n", "m"]);
    expect(ids(out)).toEqual(["a", "m", "b"]);
    expect(out.links).toEqual([]);
  });

  it("skips a thread whose root is missing and swaps in fresh links for taken thoughts", () => {
    const old = link("l", "a", "b", "mentions", "old");
    const w = win([entry("a", 1), entry("b", 2)], {}, [old]);
    const fresh = link("l", "a", "b", "mentions", "new");
    const out = applyThreads(
      w,
      { threads: [{ root_id: "b", entries: [entry("b", 2, { rev: 3 })] }, { root_id: "q", entries: [] }], links: [fresh] },
      ["b"],
    );
    expect(ids(out)).toEqual(["a", "b"]);
    expect(out.entries[0]).toBe(w.entries[0]);
    expect(out.entries[1].rev).toBe(3);
    expect(out.links).toEqual([fresh]);
  });

  it("an unchanged re-read returns the same window", () => {
    const w = win([entry("a", 1)], {}, [link("l", "a", "a", "mentions")]);
    const out = applyThreads(w, { threads: [{ root_id: "a", entries: [entry("a", 1)] }], links: [link("l", "a", "a", "mentions")] }, ["a"]);
    expect(out).toBe(w);
  });
});

it("linkedEntryIds lists loaded other ends once", () => {
  const w = win([entry("a", 1), entry("b", 2)], {}, [
    link("1", "a", "b", "mentions"),
    link("2", "b", "a", "mentions"),
    link("3", "a", "gone", "mentions"),
  ]);
  expect(linkedEntryIds(w, "a")).toEqual(["b"]);
  expect(linkedEntryIds(w, "gone")).toEqual(["a"]);
});
