import { describe, expect, it } from "vitest";
import type { DockState } from "../workspace/dockHost";
import type { PanelInstance } from "../workspace/workspace";
import { FakeDockLayout } from "./fakeDockLayout";
import { createDockHost, type FrameClock } from "./panelDockHost";

class ManualFrames implements FrameClock {
  private queue = new Map<number, () => void>();
  private next = 1;
  request(run: () => void): number {
    const id = this.next++;
    this.queue.set(id, run);
    return id;
  }
  cancel(handle: number): void {
    this.queue.delete(handle);
  }
  tick(times = 1): void {
    for (let i = 0; i < times; i++) {
      const due = [...this.queue.values()];
      this.queue.clear();
      for (const run of due) run();
    }
  }
}

const panel = (id: string): PanelInstance => ({ id, type: "context", subject: null, state: {} });

function setup(width = 1200, height = 800, roles: string[] = []) {
  const layout = new FakeDockLayout(width, height);
  const frames = new ManualFrames();
  const reports: DockState[] = [];
  const focused: string[] = [];
  const host = createDockHost({
    layout,
    panelOptions: (p) => ({ id: p.id, title: p.type, minWidth: 360, minHeight: 260 }),
    rolePanelIds: () => new Set(roles),
    report: (s) => reports.push(s),
    frames,
    focusInside: (id) => focused.push(id),
  });
  const last = () => reports[reports.length - 1];
  return { layout, frames, host, reports, focused, last };
}

/** Three groups side by side: p1 | p2 | p3, with p1 active. */
function threeAcross(roles = ["p1", "p2"]) {
  const t = setup(1200, 800, roles);
  for (const id of ["p1", "p2", "p3"]) t.host.add(panel(id));
  t.host.focus("p1");
  return t;
}

describe("adding panels", () => {
  it("goes right while there is room, then below, then as a tab", () => {
    const { layout, host } = setup(800, 600);
    for (const id of ["p1", "p2", "p3", "p4"]) host.add(panel(id));
    expect(layout.placements).toEqual(["p1 free", "p2 right g1", "p3 below g2", "p4 within g3"]);
  });

  it("ignores a panel the dock has and honours a drop on a visible group", () => {
    const { layout, host } = setup();
    host.add(panel("p1"));
    host.add(panel("p1"));
    host.add(panel("p2"), { groupId: "g1", zone: "left" });
    host.add(panel("p3"), { groupId: "g1", zone: "center" });
    expect(layout.placements).toEqual(["p1 free", "p2 left g1", "p3 within g1"]);
  });

  it("places a drop on a hidden group the usual way", () => {
    const { layout, host } = threeAcross();
    expect(host.setCollapsed("p3", true)).toBe(true);
    host.add(panel("p4"), { groupId: "g3", zone: "center" });
    expect(layout.placements.at(-1)).toBe("p4 right g1");
  });
});

describe("fitting the dock to its size", () => {
  it("collapses the smallest role-free group, never the active one, and brings it back when there is room", () => {
    const { layout, host, last } = threeAcross(["p2"]);
    layout.resizeGroup("g1", 300, 800);
    layout.width = 800; // needs 1080
    host.fit();
    expect(last().collapsed).toEqual([{ ids: ["p3"], auto: true }]);
    expect(last().visibleCount).toBe(2);
    expect(host.isCollapsed("p3")).toBe(true);

    layout.width = 1200;
    host.fit();
    expect(last().collapsed).toEqual([]);
    expect(last().visibleCount).toBe(3);
  });

  it("collapses role groups only when nothing else is left, and keeps the active group", () => {
    const { layout, host, last } = threeAcross(["p1", "p2", "p3"]);
    layout.width = 400;
    host.fit();
    expect(last().visibleCount).toBe(1);
    expect(host.isCollapsed("p1")).toBe(false);
    expect(last().collapsed.map((c) => c.ids[0]).sort()).toEqual(["p2", "p3"]);
  });

  it("does not retry a group that did not fit until the dock grows or the user acts", () => {
    const { layout, host, last } = threeAcross();
    layout.width = 1000; // two fit (720), three do not (1080)
    host.fit();
    expect(last().visibleCount).toBe(2);
    const showSpy: string[] = [];
    const setVisible = layout.setVisible.bind(layout);
    layout.setVisible = (id, visible) => {
      showSpy.push(`${id}:${visible}`);
      setVisible(id, visible);
    };
    host.fit();
    expect(showSpy).toEqual([]);

    layout.width = 1050; // wider, still too small: one more try
    host.fit();
    expect(showSpy).toEqual(["g3:true", "g3:false"]);
    host.fit();
    expect(showSpy).toHaveLength(2);

    host.toggleMaximize("p1"); // a hand action forgets the failed size
    host.toggleMaximize("p1");
    host.fit();
    expect(showSpy).toHaveLength(4);
  });

  it("skips a dock without size and runs at most 13 times per frame", () => {
    const { layout, host, frames, reports } = setup();
    host.add(panel("p1"));
    const before = reports.length;
    layout.width = 0;
    host.fit();
    expect(reports.length).toBe(before);
    layout.width = 1200;
    frames.tick();
    for (let i = 0; i < 20; i++) host.fit();
    expect(reports.length - before).toBe(13);
    frames.tick();
    host.fit();
    expect(reports.length - before).toBe(14);
  });

  it("hides the tab rows while the dock holds one panel", () => {
    const { layout, host } = setup();
    host.add(panel("p1"));
    expect(layout.tabRowsHidden).toBe(true);
    host.add(panel("p2"));
    expect(layout.tabRowsHidden).toBe(false);
    host.remove("p2");
    expect(layout.tabRowsHidden).toBe(true);
  });
});

describe("collapsing by hand", () => {
  it("refuses the only visible group and unknown panels", () => {
    const { host } = setup();
    host.add(panel("p1"));
    expect(host.setCollapsed("p1", true)).toBe(false);
    expect(host.setCollapsed("nope", true)).toBe(false);
    expect(host.setCollapsed("p1", false)).toBe(true);
  });

  it("restores the remembered sizes four frames after showing, and logs the attempt", () => {
    const { layout, host, frames, last } = threeAcross();
    layout.resizeGroup("g1", 500, 800);
    layout.resizeGroup("g2", 300, 800);
    layout.resizeGroup("g3", 400, 800);
    expect(host.setCollapsed("p2", true)).toBe(true);
    expect(last().collapsed).toEqual([{ ids: ["p2"], auto: false }]);
    layout.resetSizes();

    expect(host.setCollapsed("p2", false)).toBe(true);
    frames.tick(3);
    expect(layout.sizeCalls).toEqual([]);
    frames.tick();
    expect(layout.sizeCalls).toEqual(["g1:500x800", "g2:300x800"]);
    expect(host.restores()).toEqual(["want g1:500x800 g2:300x800 g3:400x800 | was g1:400x800 g2:400x800 g3:400x800 | now g1:500x800 g2:300x800 g3:400x800"]);
  });

  it("applies a pending restore at once on settle, and not when other groups are visible now", () => {
    const t = threeAcross();
    t.layout.resizeGroup("g2", 300, 800);
    t.host.setCollapsed("p2", true);
    t.layout.resetSizes();
    t.host.setCollapsed("p2", false);
    t.host.settle();
    expect(t.layout.sizeCalls).toContain("g2:300x800");
    t.frames.tick(4);
    expect(t.host.restores()).toHaveLength(1);

    const u = threeAcross();
    u.host.setCollapsed("p2", true);
    u.host.add(panel("p4"));
    u.host.setCollapsed("p2", false);
    u.host.settle();
    u.frames.tick(4);
    expect(u.layout.sizeCalls).toEqual([]);
    expect(u.host.restores()).toEqual([]);
  });

  it("keeps the last 8 restores", () => {
    const { host } = threeAcross();
    for (let i = 0; i < 10; i++) {
      host.setCollapsed("p3", true);
      host.setCollapsed("p3", false);
      host.settle();
    }
    expect(host.restores()).toHaveLength(8);
  });

  it("takes a group off the auto-collapse stack when the user decides", () => {
    const { layout, host, last } = threeAcross();
    layout.width = 1000;
    host.fit();
    expect(last().collapsed).toEqual([{ ids: ["p3"], auto: true }]);
    expect(host.setCollapsed("p3", true)).toBe(true);
    expect(last().collapsed).toEqual([{ ids: ["p3"], auto: false }]);
    layout.width = 1200;
    host.fit();
    expect(host.isCollapsed("p3")).toBe(true);
  });
});

describe("focus, maximize and cycling", () => {
  it("focus shows a collapsed panel, activates it and moves the keyboard focus in", () => {
    const { host, focused, last } = threeAcross();
    host.setCollapsed("p3", true);
    host.focus("p3");
    expect(host.isCollapsed("p3")).toBe(false);
    expect(last().activeId).toBe("p3");
    expect(focused.at(-1)).toBe("p3");
    host.focus("unknown");
    expect(focused.at(-1)).toBe("p3");
  });

  it("maximizes only with more than one group and toggles back", () => {
    const single = setup();
    single.host.add(panel("p1"));
    single.host.toggleMaximize();
    expect(single.last().maximized).toBe(false);

    const { host, last } = threeAcross();
    host.toggleMaximize("p2");
    expect(last().maximized).toBe(true);
    host.toggleMaximize("p2");
    expect(last().maximized).toBe(false);
  });

  it("cycles through the visible groups' active panels, wrapping round", () => {
    const { host, last } = threeAcross();
    host.setCollapsed("p2", true);
    host.cycle(1);
    expect(last().activeId).toBe("p3");
    host.cycle(1);
    expect(last().activeId).toBe("p1");
    host.cycle(-1);
    expect(last().activeId).toBe("p3");
  });

  it("reports group contents with the active panel first", () => {
    const { host } = setup();
    host.add(panel("p1"));
    host.add(panel("p2"), { groupId: "g1", zone: "center" });
    host.add(panel("p3"), { groupId: "g1", zone: "center" });
    host.focus("p2");
    expect(host.panelsIn("g1")).toEqual(["p2", "p1", "p3"]);
    expect(host.panelsIn("nope")).toEqual([]);
  });

  it("drops on the group under the point with the new panel's minimum", () => {
    const { host } = threeAcross();
    expect(host.dropAt(390, 400, 360, 260)).toEqual({
      groupId: "g1",
      zone: "center",
      rect: { left: 0, top: 0, width: 400, height: 800 },
    });
    expect(host.dropAt(2000, 400, 360, 260)).toBeNull();
  });
});
