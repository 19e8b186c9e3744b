import { describe, expect, it } from "vitest";
import {
  canApproveDraft,
  fromLine,
  isReadOnly,
  kArchivedNote,
  kReviewNote,
  kSavedNote,
  noteBoxText,
  proposalTabTitle,
  toSaveLine,
  unopenableContextNotice,
} from "./panelRules";
import { section, view } from "./viewFixtures";

describe("the proposal panel's tab title", () => {
  it.each([
    [undefined, "Proposal"],
    ["", "Proposal"],
    ["a".repeat(34), `Proposal: ${"a".repeat(34)}`],
    ["b".repeat(40), `Proposal: ${"b".repeat(33)}…`],
    ["ö".repeat(35), `Proposal: ${"ö".repeat(33)}…`],
  ])("of %s", (title, tab) => {
    expect(proposalTabTitle(title)).toBe(tab);
  });
});

describe("what the panel lets the user do", () => {
  it.each([
    ["in review", view(), false, kReviewNote],
    ["archived", view({}, { archived: true }), true, kArchivedNote],
    ["saved", view({ status: "applied" }), true, kSavedNote],
    ["saved in part", view({ status: "partly_applied" }), true, kSavedNote],
    ["saved and archived", view({ status: "applied" }, { archived: true }), true, kSavedNote],
    ["discarded", view({ status: "discarded" }), true, kReviewNote],
  ])("%s", (_, v, readOnly, note) => {
    expect(isReadOnly(v)).toBe(readOnly);
    expect(noteBoxText(v)).toBe(note);
  });

  it("is read-only with no view", () => {
    expect(isReadOnly(null)).toBe(true);
  });

  it.each([
    ["every section included", [section("1"), section("2")], true, "2 of 2 notes will be saved"],
    ["one left out", [section("1", { included: false }), section("2")], true, "1 of 2 notes will be saved"],
    ["every one left out or stale", [section("1", { included: false }), section("2", { stale: true })], false, "0 of 2 notes will be saved"],
    ["one stale section", [section("1", { stale: true })], false, "0 of 1 note will be saved"],
    ["no sections", [], false, "0 of 0 notes will be saved"],
  ])("saving with %s", (_, sections, can, line) => {
    expect(canApproveDraft(view({ sections }))).toBe(can);
    expect(toSaveLine(view({ sections }))).toBe(line);
  });

  it("cannot save what is not in review", () => {
    expect(canApproveDraft(view({ status: "applied" }))).toBe(false);
  });

  it("says who proposed it and what it makes", () => {
    expect(fromLine(view())).toBe("From Quillmate, an AI app you allowed to propose notes · a new notebook");
    expect(fromLine(view({ updates: true, proposed_by: "Other" }, { client: "Inkwell" }))).toBe(
      "From Inkwell, an AI app you allowed to propose notes · changes to a notebook",
    );
  });

  it.each([
    [{ title: "Sails", state: "deleted" as const }, "“Sails” is deleted. Restore it from Recently deleted, in Settings to open it."],
    [{ title: "Sails", state: "archived" as const }, "“Sails” is in the Archive. Restore it to open it."],
    [{ title: "Sails", state: null }, null],
  ])("a context that cannot be opened: %#", (c, notice) => {
    expect(unopenableContextNotice({ context_id: "c", role: "contributing", ...c })).toBe(notice);
  });
});
