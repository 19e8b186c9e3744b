import { describe, expect, it } from "vitest";
import { cutText, firstLine, notebookCountLabel, noteCountLabel, thoughtCountLabel } from "./notebookLabels";
import {
  linkEmptyText,
  linkQuery,
  linkRows,
  pickerDescription,
  pickerEmptyText,
  pickerRows,
  pickerTitle,
  type NotebookListItem,
} from "./pickerRules";

const now = Date.UTC(2026, 4, 10, 12);
const item = (id: string, fields: Partial<NotebookListItem> = {}): NotebookListItem => ({
  id,
  title: `Book ${id}`,
  notes: 2,
  thoughts: 1,
  updated_at: now - 5 * 60_000,
  linked: false,
  in_knowledge: true,
  ...fields,
});

describe("notebook labels", () => {
  it.each([
    [0, "0 notes", "0 thoughts"],
    [1, "1 note", "1 thought"],
    [4, "4 notes", "4 thoughts"],
  ])("count %i", (n, notes, thoughts) => {
    expect(noteCountLabel(n)).toBe(notes);
    expect(thoughtCountLabel(n)).toBe(thoughts);
  });

  it("name one notebook by its notes and several by their number", () => {
    expect(notebookCountLabel([{ id: "a", title: "A", notes: 1 }])).toBe("1 note");
    expect(notebookCountLabel([{ id: "a", title: "A", notes: 1 }, { id: "b", title: "B", notes: 3 }])).toBe("2 notebooks");
  });

  it("take a text's first line with words, cut with an ellipsis", () => {
    expect(firstLine("\n  \n  Lamp wiring \nsecond")).toBe("Lamp wiring");
    expect(firstLine(" \n\t\n")).toBe("");
    expect(firstLine("x".repeat(81))).toBe("x".repeat(80) + "…");
    expect(firstLine("x".repeat(80))).toBe("x".repeat(80));
    expect(cutText("y".repeat(71), 70)).toBe("y".repeat(70) + "…");
  });
});

describe("the notebook picker", () => {
  it("is titled by whether a thought is being added", () => {
    expect(pickerTitle(true)).toBe("Add to notebook");
    expect(pickerTitle(false)).toBe("Open a notebook");
    expect(pickerDescription("z".repeat(75))).toBe("z".repeat(70) + "…");
  });

  it("offers a new notebook first, then each notebook with its counts and age", () => {
    const rows = pickerRows([item("a"), item("b", { notes: 1, thoughts: 3, title: "" })], true, now);
    expect(rows.map((r) => [r.label, r.secondary, r.done])).toEqual([
      ["New notebook from this thought", "", false],
      ["Book a", "2 notes · 1 thought · 5 min ago", false],
      ["Untitled notebook", "1 note · 3 thoughts · 5 min ago", false],
    ]);
    expect(pickerRows([], false, now)[0].label).toBe("New notebook");
  });

  it("shows a notebook the thought is in as already linked, not to be chosen", () => {
    const rows = pickerRows([item("a", { linked: true }), item("b")], true, now);
    expect(rows.map((r) => [r.key, r.secondary, r.done])).toEqual([
      ["new", "", false],
      ["a", "Already linked", true],
      ["b", "2 notes · 1 thought · 5 min ago", false],
    ]);
  });

  it("says why the list is empty only once results have come", () => {
    expect(pickerEmptyText(undefined, "")).toBeNull();
    expect(pickerEmptyText([item("a")], "x")).toBeNull();
    expect(pickerEmptyText([], "   ")).toBe("No notebooks yet.");
    expect(pickerEmptyText([], "boat")).toBe("No notebook found.");
  });
});

describe("the link-thought dialog", () => {
  const hits = [
    { id: "t1", title: "Ask the harbour office", kind: "action", context_title: "Sailing" },
    { id: "t2", title: "Buy rope", kind: null, context_title: "Sailing" },
  ];

  it("searches only from two characters on, trimmed", () => {
    expect([linkQuery(""), linkQuery(" a "), linkQuery(" ab "), linkQuery("é")]).toEqual([null, null, "ab", null]);
    expect(linkEmptyText("a", undefined)).toBe("Type at least two characters. Contexts in the Archive are not searched.");
    expect(linkEmptyText("ab", undefined)).toBeNull();
    expect(linkEmptyText("ab", [])).toBe("Nothing found.");
  });

  it("marks the thoughts already linked and names the others by kind and context", () => {
    const rows = linkRows(hits, new Set(["t1"]));
    expect(rows.map((r) => [r.label, r.secondary, r.done])).toEqual([
      ["Ask the harbour office", "Linked", true],
      ["Buy rope", "thought · Sailing", false],
    ]);
  });
});
