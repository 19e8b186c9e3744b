// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { DockDropTarget, DropTarget } from "./dragTypes";
import { edgeScrollStep, hitDropTarget, sameDropTarget } from "./dragGeometry";

describe("edgeScrollStep", () => {
  const box = { left: 0, top: 100, width: 200, height: 300 };
  it.each([
    ["outside the box", 10, 90, 0],
    ["left of the box", -1, 120, 0],
    ["in the middle", 10, 250, 0],
    ["at the very top edge", 10, 100, -16],
    ["half into the top zone", 10, 128, -8],
    ["barely inside the top zone", 10, 155, -2],
    ["at the very bottom edge", 10, 400, 16],
    ["half into the bottom zone", 10, 372, 8],
  ])("%s", (_, x, y, step) => {
    expect(edgeScrollStep(x, y, box)).toBe(step);
  });

  it("narrows the zone to a third of a short box", () => {
    const short = { left: 0, top: 0, width: 100, height: 60 };
    expect(edgeScrollStep(5, 25, short)).toBe(0);
    expect(edgeScrollStep(5, 0, short)).toBe(-16);
    expect(edgeScrollStep(5, 10, { left: 0, top: 0, width: 100, height: 0 })).toBe(0);
  });
});

describe("sameDropTarget", () => {
  const dock = (over: Partial<DockDropTarget> = {}): DropTarget => ({
    kind: "dock",
    groupId: "g1",
    zone: "left",
    open: false,
    rect: { left: 1, top: 2, width: 3, height: 4 },
    ...over,
  });
  it.each<[string, DropTarget | null, DropTarget | null, boolean]>([
    ["both none", null, null, true],
    ["none and the top level", null, { kind: "top" }, false],
    ["both the top level", { kind: "top" }, { kind: "top" }, true],
    ["the same folder", { kind: "folder", id: "a" }, { kind: "folder", id: "a" }, true],
    ["two folders", { kind: "folder", id: "a" }, { kind: "folder", id: "b" }, false],
    ["a folder and the top level", { kind: "folder", id: "a" }, { kind: "top" }, false],
    ["the same dock spot", dock(), dock(), true],
    ["another zone", dock(), dock({ zone: "right" }), false],
    ["another group", dock(), dock({ groupId: "g2" }), false],
    ["another open flag", dock(), dock({ open: true }), false],
    ["a moved rectangle", dock(), dock({ rect: { left: 1, top: 2, width: 3, height: 5 } }), false],
  ])("%s", (_, a, b, same) => {
    expect(sameDropTarget(a, b)).toBe(same);
    expect(sameDropTarget(b, a)).toBe(same);
  });
});

describe("hitDropTarget", () => {
  document.body.innerHTML = `
    <aside data-sidebar>
      <div data-drop-top><span id="top-text">Top level</span></div>
      <div data-drop-folder="f1"><button id="in-folder">Work</button></div>
      <div id="plain-row">A context</div>
    </aside>
    <section id="dock"></section>`;
  const at = (id: string) => document.getElementById(id)!;
  const spot: DockDropTarget = { groupId: "g", zone: "center", open: false, rect: { left: 0, top: 0, width: 9, height: 9 } };
  const deps = (ids: string[]) => ({ elementsAt: () => ids.map(at), dockAt: () => spot });
  const context = { kind: "context" as const, id: "c", label: "C" };
  const folder = { kind: "folder" as const, id: "f2", label: "F" };

  it("finds the top level, a folder, or nothing in the list", () => {
    expect(hitDropTarget(0, 0, context, deps(["top-text"]))).toEqual({ kind: "top" });
    expect(hitDropTarget(0, 0, context, deps(["in-folder"]))).toEqual({ kind: "folder", id: "f1" });
    expect(hitDropTarget(0, 0, context, deps(["plain-row", "in-folder"]))).toBeNull();
  });

  it("lets only a context target the dock", () => {
    expect(hitDropTarget(0, 0, context, deps(["dock"]))).toEqual({ kind: "dock", ...spot });
    expect(hitDropTarget(0, 0, folder, deps(["dock"]))).toBeNull();
  });
});
