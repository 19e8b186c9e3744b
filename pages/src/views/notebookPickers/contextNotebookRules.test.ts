import { describe, expect, it } from "vitest";
import { contextNotebooksShown, knowledgeFiledNotice, linkedFilterTip, notebookSummaryLine, type NotebookSummary } from "./contextNotebookRules";
import { notebookButtonTexts } from "./ThoughtNotebooksMenu";

const summary = (fields: Partial<NotebookSummary> = {}): NotebookSummary => ({
  id: "n",
  title: "Hull work",
  notes: 1,
  updated_at: 0,
  also_from: [],
  in_knowledge: true,
  ...fields,
});

describe("a context's notebooks", () => {
  it.each([
    [[], 0, false, false],
    [[summary()], 0, false, true],
    [[], 2, false, true],
    [[], 0, true, true],
  ])("with %j notebooks, %i linked thoughts and the filter %s are shown: %s", (list, linked, filterOn, shown) => {
    expect(contextNotebooksShown(list, linked, filterOn)).toBe(shown);
  });

  it("count notes and name the other contexts they draw on", () => {
    expect(notebookSummaryLine(summary())).toBe("1 note");
    expect(notebookSummaryLine(summary({ notes: 3, also_from: ["Kite club", "Sail loft"] }))).toBe(
      "3 notes · also from Kite club, Sail loft",
    );
  });

  it("tell where a notebook went, an untitled one by that name", () => {
    expect(knowledgeFiledNotice("Hull work", true)).toBe("“Hull work” is in Knowledge.");
    expect(knowledgeFiledNotice("", false)).toBe("“Untitled notebook” is out of Knowledge. It stays with its contexts.");
  });

  it("offer the linked-thoughts filter for one thought or many", () => {
    expect(linkedFilterTip(1)).toBe("Show only the 1 thought linked to a notebook");
    expect(linkedFilterTip(4)).toBe("Show only the 4 thoughts linked to notebooks");
  });
});

describe("a thought's notebook button", () => {
  it.each([
    [[], "New notebook", "New notebook from this thought"],
    [[{ id: "a", title: "Hull work", notes: 2 }], "Open notebook", "Open “Hull work”"],
    [[{ id: "a", title: "A", notes: 1 }, { id: "b", title: "B", notes: 1 }], "Open a notebook of this thought", "In 2 notebooks"],
  ])("reads for %j", (refs, label, tip) => {
    expect(notebookButtonTexts(refs)).toEqual({ label, tip });
  });
});
