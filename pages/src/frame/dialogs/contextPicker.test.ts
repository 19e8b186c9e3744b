import { describe, expect, it } from "vitest";
import {
  pickerCandidates,
  pickerRows,
  selectionAfterTyping,
  settledSelection,
  stepSelection,
  type PickableContext,
} from "./contextPicker";

const ctx = (id: string, title: string, last_active_at: number, finished: string | null = null): PickableContext => ({
  id,
  title,
  last_active_at,
  finished,
});

const contexts = [
  ctx("a", "Garden plan", 10),
  ctx("b", "Tax return", 30),
  ctx("c", "Garden shed", 20, "completed"),
  ctx("d", "Holiday", 5),
  ctx("e", "garden PARTY", 30),
];

describe("pickerCandidates", () => {
  it.each([
    { name: "everything unfinished, latest first, ties in list order", opts: { query: "" }, ids: ["b", "e", "a", "d"] },
    { name: "trimmed, case-blind title match", opts: { query: "  GARDEN " }, ids: ["e", "a"] },
    { name: "the hinted context first", opts: { query: "", hintId: "d" }, ids: ["d", "b", "e", "a"] },
    { name: "the excluded context left out", opts: { query: "", excludeId: "b" }, ids: ["e", "a", "d"] },
    { name: "a finished hint is not offered", opts: { query: "", hintId: "c" }, ids: ["b", "e", "a", "d"] },
    { name: "no match", opts: { query: "zzz" }, ids: [] },
  ])("$name", ({ opts, ids }) => {
    expect(pickerCandidates(contexts, opts).map((c) => c.id)).toEqual(ids);
  });
});

describe("pickerRows", () => {
  it.each([
    { withNew: true, query: "", at: 0, text: "Start a new context from this" },
    { withNew: true, query: "  Roof  ", at: 1, text: "New context “Roof”" },
  ])("new-context row for query '$query' at row $at", ({ withNew, query, at, text }) => {
    const rows = pickerRows([contexts[0]], withNew, query);
    expect(rows[at]).toEqual({ kind: "new", text });
    expect(rows).toHaveLength(2);
  });

  it("typed text that matches lists the matches first and the new context last", () => {
    const typed = "gard";
    const rows = pickerRows(pickerCandidates(contexts, { query: typed }), true, typed);
    expect(rows.map((r) => (r.kind === "new" ? r.text : r.title))).toEqual(["garden PARTY", "Garden plan", "New context “gard”"]);
  });

  it("typed text that matches nothing leaves the new context alone", () => {
    expect(pickerRows(pickerCandidates(contexts, { query: "roof" }), true, "roof")).toEqual([{ kind: "new", text: "New context “roof”" }]);
  });

  it("marks the hinted row and has no new row without onNew", () => {
    const rows = pickerRows([contexts[0], contexts[1]], false, "", "b");
    expect(rows).toEqual([
      { kind: "context", id: "a", title: "Garden plan", hinted: false },
      { kind: "context", id: "b", title: "Tax return", hinted: true },
    ]);
  });
});

describe("selection", () => {
  it.each([
    { facts: { withNew: true, candidates: 2, hinted: true, typed: false }, at: 1 },
    // Typed text puts the candidates before the new-context row: the first candidate is row 0.
    { facts: { withNew: true, candidates: 2, hinted: false, typed: true }, at: 0 },
    { facts: { withNew: true, candidates: 2, hinted: true, typed: true }, at: 0 },
    { facts: { withNew: true, candidates: 2, hinted: false, typed: false }, at: 0 },
    { facts: { withNew: true, candidates: 0, hinted: false, typed: true }, at: 0 },
    { facts: { withNew: false, candidates: 3, hinted: true, typed: true }, at: 0 },
  ])("settles on $at for $facts", ({ facts, at }) => {
    expect(settledSelection(facts)).toBe(at);
  });

  it.each([
    { name: "typing keeps candidates: the first row", before: 3, after: 2, at: 0 },
    { name: "candidates appear again: the first candidate, ahead of the new-context row", before: 0, after: 2, at: 0 },
    { name: "candidates vanish: the new-context row", before: 2, after: 0, at: 0 },
  ])("$name", ({ before, after, at }) => {
    expect(selectionAfterTyping(before, { withNew: true, candidates: after, hinted: false, typed: true })).toBe(at);
  });

  it.each([
    { at: 0, step: -1 as const, rows: 3, to: 0 },
    { at: 2, step: 1 as const, rows: 3, to: 2 },
    { at: 1, step: 1 as const, rows: 3, to: 2 },
    { at: 0, step: 1 as const, rows: 0, to: 0 },
  ])("arrow from $at by $step in $rows rows gives $to", ({ at, step, rows, to }) => {
    expect(stepSelection(at, step, rows)).toBe(to);
  });
});
