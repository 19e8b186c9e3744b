import { describe, expect, it } from "vitest";
import { linkedThought } from "../../frame/notebooks/notebookFixtures";
import type { NoteDraft } from "../../frame/notebooks/notebookRecords";
import { changedSince, sourceContextLabel, type SourceContextRow } from "./FedByBar";
import { linkedThoughtPlace } from "./LinkedThoughtsSection";
import { deleteNoteText, deleteNotebookText } from "./NoteDialogs";
import { sourceLabel, sourcesSummary, type SourceView } from "./NoteSources";
import { readPanelState, shownNotebookTitle } from "./panelState";

const draft = (title: string, body = ""): NoteDraft => ({
  id: "n",
  parent_id: null,
  position: 0,
  title,
  body,
  rev: 1,
  savedTitle: title,
  savedBody: body,
  saving: false,
  unsettled: false,
  conflict: false,
});

describe("the panel's saved state", () => {
  it.each([
    [{}, { note: null, mode: "write", closed: [], linked: false }],
    [{ note: "a", mode: "read", closed: ["x", 3, null, "y"], linked: true }, { note: "a", mode: "read", closed: ["x", "y"], linked: true }],
    [{ note: 7, mode: "edit", closed: "x", linked: "yes" }, { note: null, mode: "write", closed: [], linked: false }],
  ])("%j reads as %j", (state, read) => {
    expect(readPanelState(state)).toEqual(read);
  });

  it.each([
    ["Garden", null, "Garden"],
    ["Garden", "  Kitchen  ", "Kitchen"],
    ["Garden", "", "Untitled notebook"],
    ["", null, "Untitled notebook"],
    ["x".repeat(50), null, "x".repeat(40) + "…"],
  ])("the title %j with the draft %j shows %j", (title, titleDraft, shown) => {
    expect(shownNotebookTitle(title, titleDraft, 40)).toBe(shown);
  });
});

describe("the delete questions", () => {
  it.each([
    [0, "“Plan” can be restored from Recently deleted."],
    [1, "“Plan” can be restored from Recently deleted. The 1 note inside it moves up into its place."],
    [2, "“Plan” can be restored from Recently deleted. The 2 notes inside it move up into its place."],
  ])("a note with %d inside", (inside, text) => {
    expect(deleteNoteText(draft("Plan"), inside)).toBe(text);
  });

  it("names an untitled note by its text and counts the notebook's notes", () => {
    expect(deleteNoteText(draft("", "# Seeds to order"), 0)).toBe("“Seeds to order” can be restored from Recently deleted.");
    expect(deleteNotebookText(1)).toBe(
      "Linked thoughts stay exactly as they are. The notebook, its 1 note and its links can be restored from Recently deleted.",
    );
  });
});

describe("linked thoughts", () => {

  it.each([
    [{}, "Allotment"],
    [{ kind: "question" }, "Allotment · question"],
    [{ context_archived: true }, "Allotment · in the Archive"],
    [{ deleted: true, context_archived: true }, "Allotment · deleted"],
    [{ deleted: true, context_deleted: true, kind: "fact" }, "Allotment · fact · its context was deleted"],
  ])("%j stands at %j", (fields, place) => {
    expect(linkedThoughtPlace(linkedThought(fields))).toBe(place);
  });
});

describe("where a notebook and a note came from", () => {
  const row = (fields: Partial<SourceContextRow>): SourceContextRow => ({
    context_id: "c",
    title: "Allotment",
    archived: false,
    deleted: false,
    changed_since: null,
    ...fields,
  });

  it.each([
    [{}, "Allotment"],
    [{ archived: true }, "Allotment (archived)"],
    [{ deleted: true }, "Allotment (deleted)"],
    [{ deleted: true, title: "" }, "a context that no longer exists"],
  ])("the context %j reads %j", (fields, label) => {
    expect(sourceContextLabel(row(fields))).toBe(label);
  });

  it("counts changed thoughts of live contexts only", () => {
    expect(changedSince([row({ changed_since: 3, archived: true }), row({ changed_since: 2, deleted: true })])).toBe(0);
    expect(changedSince([row({ changed_since: 3 }), row({ changed_since: null }), row({ changed_since: 1 })])).toBe(4);
  });

  const source = (fields: Partial<SourceView>): SourceView => ({
    source_type: "entry",
    source_id: "s",
    rev: 1,
    current_rev: 1,
    context_id: "c",
    context_title: "Allotment",
    label: "compost heap",
    kind: "question",
    available: true,
    notebook_id: null,
    archived: false,
    ...fields,
  });

  it("sums up the sources and labels each", () => {
    expect(sourcesSummary([])).toBe("No sources");
    expect(
      sourcesSummary([
        source({}),
        source({ source_type: "exploration_note", context_title: null }),
        source({ source_type: "ref", context_title: "Shed" }),
        source({}),
      ]),
    ).toBe("2 thoughts, 1 note, 1 other in Allotment, Shed");
    expect(sourceLabel(source({ current_rev: 2 }))).toBe("Question · Allotment: compost heap (changed since)");
    expect(sourceLabel(source({ kind: null, available: false, context_title: null }))).toBe("Thought: compost heap (no longer there)");
    expect(sourceLabel(source({ source_type: "context", kind: null }))).toBe("Context · Allotment: compost heap");
  });
});
