// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { createDockview } from "dockview";
import { createDockPortalStore, portalRenderers } from "./dockPortals";
import { createDockviewLayout } from "./dockviewLayout";

function makeDock() {
  const element = document.createElement("div");
  document.body.append(element);
  const portals = createDockPortalStore();
  const api = createDockview(element, { ...portalRenderers(portals), defaultTabComponent: "tab", disableAutoResizing: true });
  api.layout(1200, 800);
  return { api, layout: createDockviewLayout(api), portals };
}

const entry = (id: string) => ({ id, title: id, minWidth: 360, minHeight: 260 });

describe("the docking library behind the dock host", () => {
  it("places, hides and measures groups", () => {
    const { layout, portals } = makeDock();
    layout.add(entry("p1"));
    const first = layout.groupOfPanel("p1")!;
    layout.add(entry("p2"), { groupId: first, direction: "right" });
    layout.add(entry("p3"), { groupId: first, direction: "within" });
    expect(layout.panelIds().sort()).toEqual(["p1", "p2", "p3"]);
    expect(layout.groups()).toHaveLength(2);
    expect(layout.measure()).toMatchObject({ width: 1200, height: 800, minWidth: 720, minHeight: 260 });
    expect(portals.snapshot().filter((p) => p.kind === "panel")).toHaveLength(3);

    const second = layout.groupOfPanel("p2")!;
    layout.setVisible(second, false);
    expect(layout.groups().find((g) => g.id === second)?.visible).toBe(false);
    expect(layout.measure().minWidth).toBe(360);
  });

  it("keeps hidden groups apart from a maximized one", () => {
    const { layout } = makeDock();
    for (const id of ["p1", "p2", "p3"]) {
      const ref = layout.groups()[0];
      layout.add(entry(id), ref ? { groupId: ref.id, direction: "right" } : undefined);
    }
    const [a, b, c] = layout.groups().map((g) => g.id);
    layout.setVisible(c, false);
    layout.maximize(a);
    expect(layout.hasMaximized()).toBe(true);
    expect(layout.groups().map((g) => g.visible)).toEqual([true, true, false]);
    layout.exitMaximized();
    expect(layout.groups().map((g) => [g.id, g.visible])).toEqual([
      [a, true],
      [b, true],
      [c, false],
    ]);
  });

  it("restores its own saved form, hidden groups included, and throws on a form it cannot use", () => {
    const one = makeDock();
    one.layout.add(entry("p1"));
    one.layout.add(entry("p2"), { groupId: one.layout.groupOfPanel("p1")!, direction: "below" });
    one.layout.setVisible(one.layout.groupOfPanel("p2")!, false);
    const saved = JSON.parse(JSON.stringify(one.layout.serialize()));

    const two = makeDock();
    two.layout.restore(saved);
    expect(two.layout.panelIds().sort()).toEqual(["p1", "p2"]);
    expect(two.layout.groups().map((g) => g.visible)).toEqual([true, false]);

    const three = makeDock();
    expect(() => three.layout.restore({ grid: { root: 5 }, panels: {} })).toThrow();
  });
});
