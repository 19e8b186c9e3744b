import { describe, expect, it } from "vitest";
import { draftSection, draftView } from "./draftFixtures";
import { canApprove, draftFacts, footerCount, operationBadge, shortTokens } from "./draftTexts";
import { lineDiff } from "./lineDiff";

describe("token counts", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [1000, "1.0k"],
    [1500, "1.5k"],
    [9949, "9.9k"],
    [10000, "10k"],
    [12400, "12k"],
    [12600, "13k"],
  ])("%i reads %s", (n, text) => expect(shortTokens(n)).toBe(text));
});

describe("the line difference", () => {
  const shown = (a: string, b: string) =>
    lineDiff(a, b).map((l) => (l.op === "added" ? "+" : l.op === "removed" ? "-" : " ") + l.text);

  it.each([
    ["a\nb\nc", "a\nb\nc", [" a", " b", " c"]],
    ["a\nb\nc", "a\nc", [" a", "-b", " c"]],
    ["a\nc", "a\nb\nc", [" a", "+b", " c"]],
    ["a\nb", "x\ny", ["-a", "-b", "+x", "+y"]],
    ["one\ntwo\nthree", "zero\none\nthree\nfour", ["+zero", " one", "-two", " three", "+four"]],
    ["", "new", ["-", "+new"]],
  ])("%j to %j", (a, b, lines) => expect(shown(a, b)).toEqual(lines));

  it("of 600 lines against 600 removes every old line, then adds every new one", () => {
    const a = Array.from({ length: 600 }, (_, i) => `line ${i}`).join("\n");
    const b = Array.from({ length: 600 }, (_, i) => (i === 300 ? "changed" : `line ${i}`)).join("\n");
    const diff = lineDiff(a, b);
    expect(diff).toHaveLength(1200);
    expect(diff.slice(0, 600).every((l) => l.op === "removed")).toBe(true);
    expect(diff.slice(600).every((l) => l.op === "added")).toBe(true);
    expect(diff[900].text).toBe("changed");
  });

  it("of 500 lines against 500 still compares them line by line", () => {
    const a = Array.from({ length: 500 }, (_, i) => `line ${i}`).join("\n");
    const b = a.replace("line 250", "changed");
    expect(lineDiff(a, b).filter((l) => l.op !== "same")).toEqual([
      { op: "removed", text: "line 250" },
      { op: "added", text: "changed" },
    ]);
  });
});

describe("what the review says of a draft", () => {
  it.each([
    [{}, "Written by anthropic/scribe-2 · 1 request · 1.5k tokens in, 420 out"],
    [
      { models: ["scribe-3"], progress: { done: 3, planned: 3, stage: null }, input_tokens: null },
      "Written by anthropic/scribe-3 (asked for scribe-2) · 3 requests",
    ],
    [{ models: [], output_tokens: null }, "Written by anthropic/scribe-2 · 1 request · 1.5k tokens in, 0 out"],
    [{ models: ["scribe-2", "scribe-3"] }, "Written by anthropic/scribe-2 · 1 request · 1.5k tokens in, 420 out"],
    [
      {
        contexts: [
          { context_id: "a", title: "Glazes", standing: "allowed_once" as const },
          { context_id: "b", title: "Clay", standing: "declined" as const },
          { context_id: "c", title: "Tools", standing: "allowed_once" as const },
        ],
      },
      "Written by anthropic/scribe-2 · 1 request · 1.5k tokens in, 420 out · allowed for this conversion: Glazes, Tools · left out at your answer: Clay",
    ],
    [{ proposed_by: "Quill", input_tokens: null }, "Proposed by Quill (MCP) · 1 request"],
  ])("%j: %s", (over, facts) => expect(draftFacts(draftView(over))).toBe(facts));

  it.each([
    [[], false, "Nothing to change", false],
    [[draftSection("a")], false, "1 of 1 section will be written", true],
    [[draftSection("a"), draftSection("b", { included: false })], true, "1 of 2 sections will be applied", true],
    [[draftSection("a", { stale: true }), draftSection("b", { included: false })], false, "0 of 2 sections will be written", false],
  ])("sections %j (update %s) count as %s", (sections, updates, count, approvable) => {
    const view = draftView({ sections, updates });
    expect(footerCount(view)).toBe(count);
    expect(canApprove(view, false)).toBe(approvable);
  });

  it("cannot be approved while an approval is under way or once it left review", () => {
    expect(canApprove(draftView(), true)).toBe(false);
    expect(canApprove(draftView({ status: "applied" }), false)).toBe(false);
  });

  it.each([
    [{ op: "replace", target_title: "Glazes" }, "Updates “Glazes”"],
    [{ op: "replace" }, "Updates “a note”"],
    [{ op: "create", target_note_id: "n", target_title: "Clay" }, "New note, beside your “Clay”"],
    [{ op: "create", target_note_id: "n" }, "New note, beside your “note”"],
    [{ op: "create" }, "New note"],
  ])("a section %j is badged %s", (over, badge) => expect(operationBadge(draftSection("s", over))).toBe(badge));
});
