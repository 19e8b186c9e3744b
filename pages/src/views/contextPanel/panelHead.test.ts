import { describe, expect, it } from "vitest";
import { connectionLabel, kFromCaptureLabel } from "./ConnectionsList";
import { hasResumeHint, resumeLastLine, type HeadLink, type PanelHead } from "./panelHead";

type Case = { next?: string; note?: string | null; planned?: string; newNotes?: number; resume?: boolean };

function headOf({ next = "", note = null, planned = "", newNotes = 0, resume = true }: Case): Pick<PanelHead, "context" | "resume"> {
  return {
    context: { id: "c", title: "Kiln", next_action: next },
    resume: resume
      ? { checkpoint: { id: "k", kind: "manual", note, created_at: 1 }, planned, new_notes: newNotes }
      : null,
  };
}

describe("where the user left off", () => {
  it.each<[string, Case, boolean]>([
    ["no checkpoint", { next: "glaze", resume: false }, false],
    ["a checkpoint without a note, nothing planned, no Next, nothing new", {}, false],
    ["the checkpoint's note", { note: "fired once" }, true],
    ["an empty note", { note: "" }, false],
    ["the context's Next", { next: "glaze" }, true],
    ["the planned text", { planned: "glaze" }, true],
    ["a thought since", { newNotes: 1 }, true],
  ])("has something to say with %s: %s", (_, c, expected) => {
    expect(hasResumeHint(headOf(c))).toBe(expected);
  });

  it.each<[Case, string]>([
    [{ newNotes: 1 }, "1 note since"],
    [{ newNotes: 3 }, "3 notes since"],
    [{ note: "x" }, "nothing new since"],
    [{ planned: "load the kiln", newNotes: 2 }, "You planned: load the kiln · 2 notes since"],
    [{ next: "order clay", planned: "load the kiln" }, "You planned: order clay · nothing new since"],
  ])("ends the card for %j with %s", (c, line) => {
    expect(resumeLastLine(headOf(c))).toBe(line);
  });
});

describe("a connection's chip", () => {
  const view = (relation: string, fromType: string, fromId: string, toType: string, toId: string): HeadLink => ({
    link: { id: "l", relation, from_type: fromType, from_id: fromId, to_type: toType, to_id: toId },
    from: { entity_type: fromType, id: fromId, label: "from end" },
    to: { entity_type: toType, id: toId, label: "to end" },
  });

  it.each<[HeadLink, string]>([
    [view("derived_from", "context", "c", "capture", "cap"), kFromCaptureLabel],
    [view("derived_from", "context", "c", "entry", "e"), "Came from"],
    [view("derived_from", "context", "o", "context", "c"), "Led to"],
    [view("evolved_from", "context", "c", "context", "o"), "Evolved from"],
    [view("evolved_from", "entry", "e", "context", "c"), "Evolved into"],
    [view("related", "context", "o", "context", "c"), "Related to"],
  ])("reads %j from this context as %s", (v, label) => {
    expect(connectionLabel("c", v)).toBe(label);
  });
});
