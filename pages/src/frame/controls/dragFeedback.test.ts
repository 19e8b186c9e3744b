import { describe, expect, it } from "vitest";
import { dockCaption, ghostCaption, ghostPosition, type DropJudge } from "./dragFeedback";
import type { DragSubject, DropTarget } from "./dragTypes";

const folderA: DragSubject = { kind: "folder", id: "A", label: "Work" };
const inA: DragSubject = { kind: "context", id: "c1", label: "Plan" };

// Refuses a folder into itself and a context into the folder it is in (A).
const judge: DropJudge = (subject, target) => {
  if (subject.kind === "folder" && target === subject.id)
    return { ok: false, reason: "A folder cannot go inside itself or one of its own folders" };
  if (subject.kind === "context" && target === "A") return { ok: false, reason: "It is already here" };
  return { ok: true };
};
const pathOf = (id: string) => ({ A: "Work", B: "Home / Garden" })[id] ?? "";

describe("ghostCaption", () => {
  it.each<{ name: string; subject: DragSubject; over: DropTarget | null; state: string; caption: string | null }>([
    { name: "no target", subject: inA, over: null, state: "none", caption: null },
    { name: "allowed top level", subject: inA, over: { kind: "top" }, state: "ok", caption: "Move to the top level" },
    { name: "allowed folder, with its path", subject: inA, over: { kind: "folder", id: "B" }, state: "ok", caption: "Move into Home / Garden" },
    {
      name: "folder onto itself shows the reason",
      subject: folderA,
      over: { kind: "folder", id: "A" },
      state: "no",
      caption: "A folder cannot go inside itself or one of its own folders",
    },
    { name: "context onto its own folder: no caption", subject: inA, over: { kind: "folder", id: "A" }, state: "no", caption: null },
  ])("$name", ({ subject, over, state, caption }) => {
    expect(ghostCaption(subject, over, judge, pathOf)).toEqual({ state, caption });
  });
});

describe("dockCaption", () => {
  it.each([
    { zone: "left", open: false, text: "Open on the left" },
    { zone: "right", open: false, text: "Open on the right" },
    { zone: "top", open: false, text: "Open above" },
    { zone: "bottom", open: false, text: "Open below" },
    { zone: "center", open: false, text: "Open as a tab here" },
    { zone: "center", open: true, text: "Open here already: shows it" },
  ] as const)("$zone open=$open", ({ zone, open, text }) => {
    expect(dockCaption({ zone, open })).toBe(text);
  });
});

describe("ghostPosition", () => {
  it("sits right of and below the pointer", () => {
    expect(ghostPosition(100, 200, 1200, 800)).toEqual({ left: 114, top: 212 });
  });

  it("stays fully inside the window at its bottom-right corner", () => {
    const at = ghostPosition(1199, 799, 1200, 800);
    expect(at.left + 260).toBeLessThanOrEqual(1200);
    expect(at.top).toBeLessThanOrEqual(800 - 58);
  });
});
