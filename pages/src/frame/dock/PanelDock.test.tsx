// @vitest-environment happy-dom
import { StrictMode } from "react";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { registerPanelType } from "../workspace/panelRegistry";
import type { PanelInstance, Workspace } from "../workspace/workspace";
import { workspaceStore } from "../workspace/workspaceStore";
import { DockArea } from "./DockArea";

function Probe({ panel }: { panel: PanelInstance }) {
  if (panel.state.broken) throw new Error("the probe broke");
  return <textarea aria-label={`probe ${panel.id}`} />;
}

registerPanelType({
  id: "probe",
  label: "Probe",
  icon: () => null,
  multiple: true,
  views: true,
  subject: null,
  subjectOptional: true,
  minWidth: 200,
  minHeight: 100,
  component: Probe,
  useTitle: (panel) => `Probe ${panel.id}`,
});

const probe = (id: string, state = {}): PanelInstance => ({ id, type: "probe", subject: null, state });

function load(panels: PanelInstance[], layout: unknown, roles: Workspace["roles"] = {}) {
  workspaceStore.setState({
    loaded: true,
    ws: {
      v: 2,
      instances: Object.fromEntries(panels.map((p) => [p.id, p])),
      roles,
      layout,
      closed: [],
      sidebar: { visible: true, width: 272 },
    },
  });
}

async function mount() {
  const view = render(
    <StrictMode>
      <DockArea />
    </StrictMode>,
  );
  await act(async () => {});
  return view;
}

afterEach(async () => {
  cleanup();
  await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
});

describe("PanelDock", () => {
  it("draws every workspace panel with its tab, the role panel first, when the saved layout is unusable", async () => {
    load([probe("p_a"), probe("p_b")], { grid: { root: 7 }, panels: {} }, { primary: "p_b" });
    const { container } = await mount();
    const bodies = [...container.querySelectorAll("[data-panel]")].map((e) => e.getAttribute("data-panel"));
    expect(bodies.sort()).toEqual(["p_a", "p_b"]);
    const tabs = [...container.querySelectorAll("[data-panel-tab]")].map((e) => e.getAttribute("data-panel-tab"));
    expect(tabs).toEqual(["p_b", "p_a"]);
    expect(screen.getByText("Probe p_a")).toBeTruthy();
    expect(container.querySelectorAll(".mor-tab-close")).toHaveLength(2);
    expect(container.querySelector("[data-workspace]")?.hasAttribute("data-multi")).toBe(true);
  });

  it("keeps the other panels working when one panel's view throws", async () => {
    load([probe("p_ok"), probe("p_bad", { broken: true })], null);
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = await mount();
    quiet.mockRestore();
    expect(container.querySelector("[data-panel-failed]")?.textContent).toBe("This probe panel could not be drawn: the probe broke");
    expect(screen.getByLabelText("probe p_ok")).toBeTruthy();
  });

  it("with a single panel shows no close button", async () => {
    load([probe("p_only")], null);
    const { container } = await mount();
    expect(container.querySelector("[data-panel-tab='p_only']")).toBeTruthy();
    expect(container.querySelector(".mor-tab-close")).toBeNull();
  });
});

describe("the dock's lifetime", () => {
  it("builds one dock for a view mounted twice in a row, and reports it", async () => {
    load([probe("p_x")], null);
    const before = (window as unknown as { __morDock?: { mounts: number } }).__morDock?.mounts ?? 0;
    const { container } = await mount();
    const dock = (window as unknown as { __morDock: { mounts: number; groups: string[] } }).__morDock;
    expect(dock.mounts).toBe(before + 1);
    expect(dock.groups).toHaveLength(1);
    expect(container.querySelectorAll("[data-panel='p_x']")).toHaveLength(1);
  });
});
