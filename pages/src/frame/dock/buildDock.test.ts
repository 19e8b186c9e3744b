import { describe, expect, it } from "vitest";
import type { PanelInstance, Workspace } from "../workspace/workspace";
import { buildDock } from "./buildDock";
import { FakeDockLayout } from "./fakeDockLayout";

const panel = (id: string): PanelInstance => ({ id, type: "context", subject: null, state: {} });

function workspace(ids: string[], roles: Workspace["roles"], layout: unknown): Workspace {
  return {
    v: 2,
    instances: Object.fromEntries(ids.map((id) => [id, panel(id)])),
    roles,
    layout,
    closed: [],
    sidebar: { visible: true, width: 272 },
  };
}

function recordingHost() {
  const added: string[] = [];
  return { added, add: (p: PanelInstance) => void added.push(p.id) };
}

describe("buildDock", () => {
  it("arranges the default way, role panels first, without a saved layout", () => {
    const layout = new FakeDockLayout();
    const host = recordingHost();
    const ws = workspace(["p_a", "p_b", "p_c"], { primary: "p_c", composer: "p_b" }, null);
    expect(buildDock(layout, host, ws)).toBe(false);
    expect(host.added).toEqual(["p_b", "p_c", "p_a"]);
  });

  it("falls back to the default arrangement when the saved layout cannot be restored", () => {
    const layout = new FakeDockLayout();
    layout.restoreWith = (_, l) => {
      l.add({ id: "half-built", title: "", minWidth: 1, minHeight: 1 });
      throw new Error("bad grid");
    };
    const host = recordingHost();
    const ws = workspace(["p_a", "p_b"], { primary: "p_b", composer: null }, { grid: {}, panels: {} });
    expect(buildDock(layout, host, ws)).toBe(false);
    expect(layout.panelIds()).toEqual([]);
    expect(host.added).toEqual(["p_b", "p_a"]);
  });

  it("keeps a restored layout, dropping panels the workspace lacks and adding the missing ones", () => {
    const layout = new FakeDockLayout();
    layout.restoreWith = (_, l) => {
      for (const id of ["p_a", "p_gone"]) l.add({ id, title: "", minWidth: 1, minHeight: 1 });
    };
    const host = recordingHost();
    const ws = workspace(["p_a", "p_new"], { primary: "p_a" }, { grid: {}, panels: {} });
    expect(buildDock(layout, host, ws)).toBe(true);
    expect(layout.panelIds()).toEqual(["p_a"]);
    expect(host.added).toEqual(["p_new"]);
  });
});
