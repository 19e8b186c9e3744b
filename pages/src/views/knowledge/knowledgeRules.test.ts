import { describe, expect, it } from "vitest";
import {
  downloadPercent,
  hitTitle,
  knowledgeNotice,
  knowledgePolling,
  matchWord,
  notInKnowledgeText,
  notebookNotesLine,
  type KnowledgeState,
} from "./knowledgeRules";

const kRealTotal = 133_698_555;

function state(
  model: Partial<KnowledgeState["model"]> = {},
  index: Partial<KnowledgeState["index"]> = {},
): KnowledgeState {
  return {
    index: { model: "m", ready: true, sections: 0, indexed: 0, pending: 0, ...index },
    model: { state: "ready", downloaded: 0, total: kRealTotal, error: null, ...model },
  };
}

describe("the Knowledge notice", () => {
  it.each([
    ["a download under way", state({ state: "downloading", downloaded: 66_849_277 }, { ready: false }),
      "downloading", "Adding the search model… 49% of 134 MB", null],
    ["a failed download with its error", state({ state: "failed", error: "the download was refused (404)" }, { ready: false }),
      "failed", "Searching by words only. Add the search model (a one-time 134 MB download) to find sections by meaning too.", "retry"],
    ["a failed download without one", state({ state: "failed" }, { ready: false }),
      "failed", "Searching by words only. Add the search model (a one-time 134 MB download) to find sections by meaning too.", "retry"],
    ["no model", state({ state: "missing" }, { ready: false }),
      "missing", "Searching by words only. Add the search model (a one-time 134 MB download) to find sections by meaning too.", "download"],
    ["a model whose index is not ready", state({ state: "ready" }, { ready: false, pending: 3 }),
      "missing", "Searching by words only. Add the search model (a one-time 134 MB download) to find sections by meaning too.", "download"],
    ["sections still to embed", state({}, { sections: 7, indexed: 2, pending: 5 }),
      "indexing", "Indexing your notebooks for search by meaning: 2 of 7 sections", null],
    ["nothing to index", state(), "ready", "No sections with text in Knowledge to search yet.", null],
    ["one section indexed", state({}, { sections: 1, indexed: 1 }), "ready", "1 section with text indexed", "rebuild"],
    ["many sections indexed", state({}, { sections: 12, indexed: 12 }), "ready", "12 sections with text indexed", "rebuild"],
  ])("reads %s", (_case, given, kind, text, button) => {
    const line = knowledgeNotice(given);
    expect([line.kind, line.text, line.button]).toEqual([kind, text, button]);
    expect(line.tooltip).toBe(kind === "ready" ? "Notes with no title and no text are not indexed." : null);
  });

  it.each([
    ["the download was refused (404)", "The download was refused (404)."],
    ["the disk is full.", "The disk is full."],
    ["  écriture refusée  ", "Écriture refusée."],
    ["Could not reach the server!", "Could not reach the server!"],
    [null, "The search model could not be added."],
    ["", "The search model could not be added."],
  ])("tells the failure %j beneath the words-only line as %j", (error, detail) => {
    expect(knowledgeNotice(state({ state: "failed", error }, { ready: false })).detail).toBe(detail);
  });

  it("gives no sentence beneath a line that is not a failure", () => {
    const others = [state({ state: "missing" }, { ready: false }), state({ state: "downloading" }, { ready: false }), state()];
    expect(others.map((s) => knowledgeNotice(s).detail)).toEqual([null, null, null]);
  });

  it("counts whole percents, at most 100, and 0 of nothing", () => {
    expect([downloadPercent(0, 0), downloadPercent(999, 1000), downloadPercent(1500, 1000), downloadPercent(1, 3)]).toEqual([0, 99, 100, 33]);
  });

  it("polls while the model comes down or the index catches up", () => {
    expect(knowledgePolling(null)).toBe(false);
    expect(knowledgePolling(state({ state: "downloading" }, { ready: false }))).toBe(true);
    expect(knowledgePolling(state({}, { pending: 2 }))).toBe(true);
    expect(knowledgePolling(state({}, { ready: false, pending: 2 }))).toBe(false);
    expect(knowledgePolling(state({}, { sections: 3, indexed: 3 }))).toBe(false);
  });
});

describe("Knowledge hits", () => {
  it("are tagged by how they were found", () => {
    expect([
      matchWord({ keyword: true, semantic: true }),
      matchWord({ keyword: false, semantic: true }),
      matchWord({ keyword: true, semantic: false }),
    ]).toEqual(["both", "meaning", "words"]);
  });

  it("fall back to untitled names", () => {
    expect(hitTitle({ note_id: "n", note_title: "", notebook_title: "Boat" })).toBe("Untitled note");
    expect(hitTitle({ note_id: "n", note_title: "Rigging", notebook_title: "Boat" })).toBe("Rigging");
    expect(hitTitle({ note_id: null, note_title: "", notebook_title: null })).toBe("Untitled notebook");
    expect(hitTitle({ note_id: null, note_title: "", notebook_title: "" })).toBe("Untitled notebook");
    expect(hitTitle({ note_id: null, note_title: "", notebook_title: "Boat" })).toBe("Boat");
  });
});

describe("the Knowledge home", () => {
  it("speaks of one notebook outside Knowledge in the singular and of two in the plural", () => {
    expect(notInKnowledgeText(0)).toBeNull();
    expect(notInKnowledgeText(1)).toBe(
      "1 notebook is not in Knowledge: it stays with its contexts, and you can add it from the Notebooks of the contexts it comes from.",
    );
    expect(notInKnowledgeText(2)).toBe(
      "2 notebooks are not in Knowledge: they stay with their contexts, and you can add them from the Notebooks of the contexts they come from.",
    );
  });

  it("counts a notebook's notes and linked thoughts", () => {
    expect(notebookNotesLine(1, 0)).toBe("1 note");
    expect(notebookNotesLine(2, 1)).toBe("2 notes · linked to 1 thought");
    expect(notebookNotesLine(0, 3)).toBe("0 notes · linked to 3 thoughts");
  });
});
