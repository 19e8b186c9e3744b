import { describe, expect, it } from "vitest";
import { draftView } from "./draftFixtures";
import { findOpenConversion, materialToggleText, stopReasonText, stoppedText, targetLines } from "./conversionTexts";
import type { ConversionRow } from "./previewTypes";

const row = (id: string, over: Partial<ConversionRow>): ConversionRow => ({
  id,
  context_id: "c1",
  exploration_id: null,
  status: "review",
  updates: false,
  proposed_by: null,
  updated_at: 1,
  ...over,
});

describe("the conversion the dialog opens at", () => {
  const rows = [
    row("new-c1", { updated_at: 3 }),
    row("new-c1-later", { updated_at: 4, status: "failed" }),
    row("new-c2", { context_id: "c2", updated_at: 9 }),
    row("closed", { updated_at: 10, status: "partly_applied" }),
    row("upd-n1", { updates: true, exploration_id: "n1", updated_at: 2 }),
    row("upd-n1-done", { updates: true, exploration_id: "n1", updated_at: 8, status: "discarded" }),
    row("proposal", { proposed_by: "Quill", updated_at: 20 }),
  ];
  it.each<[string | null, string | null, string | null]>([
    ["c1", null, "new-c1-later"],
    ["c2", null, "new-c2"],
    ["c1", "n1", "upd-n1"],
    [null, "n2", null],
    ["c3", null, null],
  ])("context %s, notebook %s: %s", (contextId, notebookId, id) => expect(findOpenConversion(rows, contextId, notebookId)).toBe(id));
});

describe("the dialog's sentences", () => {
  it.each([
    ["cancelled", "You stopped it."],
    ["key_removed", "The connection’s key was removed."],
    ["server_gone_away", "server gone away"],
  ])("stop reason %s reads %j", (reason, text) => expect(stopReasonText(reason)).toBe(text));

  it.each([
    [{ status: "failed" as const, error: "the model refused", progress: { done: 0, planned: 1, stage: null } }, "Failed. the model refused"],
    [{ status: "stopped" as const, stop_reason: "quit", progress: { done: 1, planned: 2, stage: null } }, "Stopped. The app was closing. 1 request completed and will not be sent again."],
  ])("a stopped view of %j says %j", (over, text) => expect(stoppedText(draftView(over))).toBe(text));

  it.each([
    [{ branches: 0, extraContexts: 0, inputNotebooks: 0 }, false, "Material: whole contexts ▸"],
    [{ branches: 1, extraContexts: 2, inputNotebooks: 1 }, true, "Material: 1 chosen branch, 2 more contexts, 1 added notebook ▾"],
    [{ branches: 3, extraContexts: 1, inputNotebooks: 2 }, false, "Material: 3 chosen branches, 1 more context, 2 added notebooks ▸"],
  ])("the material %j (open %s) reads %j", (counts, open, text) => expect(materialToggleText(counts, open)).toBe(text));

  it.each<[number, number | null, string[]]>([
    [5, null, []],
    [5, 0, ["Nothing in its contexts has changed since it was last updated."]],
    [3, 1, ["2 carry material from a context not allowed for this update and are not sent.", "1 thought was added, changed or deleted in its contexts since it was last updated."]],
    [5, 7, ["7 thoughts were added, changed or deleted in its contexts since it was last updated."]],
  ])("an update with %i of 5 notes sent and %s changed adds %j", (included, changed, extra) => {
    const target = { id: "n", title: "Recipes", notes: 5, untouched: 2, edited: 1, yours: 2, included, contexts: [] };
    expect(targetLines(target, changed)).toEqual([
      "Updating “Recipes”: 5 notes",
      "2 written by a conversion and unchanged since: may be refreshed.",
      "1 written by a conversion and edited by you: replaced only if you include the replacement in the draft.",
      "2 written by you: never replaced; new material goes beside them.",
      ...extra,
    ]);
  });
});
