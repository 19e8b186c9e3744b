// @vitest-environment happy-dom
import { act, cleanup, render, renderHook } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { contextPanelType, kNothingOpenText, useDetailsOfOneContext } from "./contextPanelType";
import { layoutPanelIds } from "../../frame/workspace/validateWorkspace";
import { loadWorkspaceStore, patchPanelState } from "../../frame/workspace/workspaceController";
import { panel, workspaceOf } from "../../frame/workspace/workspaceFixtures";
import { kWorkspaceKey } from "../../frame/workspace/workspaceStorage";
import { workspaceStore } from "../../frame/workspace/workspaceStore";

const View = contextPanelType.component;
const primary = panel("p", "context", null);
const other = panel("o", "context", null);

beforeAll(() => {
  localStorage.clear();
  loadWorkspaceStore(layoutPanelIds);
  act(() => workspaceStore.setState({ ws: workspaceOf([primary, other], { primary: "p", composer: "p" }) }));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the context panel's block", () => {
  it("reads Nothing is open here in a panel that is not primary and shows nothing", () => {
    const { container } = render(<View panel={other} />);
    const block = container.querySelector('[data-panel-view="o"]')!;
    expect(block.getAttribute("data-context-panel")).toBe("");
    expect(block.hasAttribute("data-primary")).toBe(false);
    expect(block.textContent).toBe(kNothingOpenText);
    const first = render(<View panel={primary} />).container.querySelector('[data-panel-view="p"]')!;
    expect(first.hasAttribute("data-primary")).toBe(true);
    expect(first.textContent).not.toBe(kNothingOpenText);
  });

  it("saves the workspace a moment after a scroll inside it", () => {
    vi.useFakeTimers();
    const { container } = render(<View panel={other} />);
    expect(localStorage.getItem(kWorkspaceKey)).toBeNull();
    container.querySelector('[data-panel-view="o"]')!.dispatchEvent(new Event("scroll"));
    vi.advanceTimersByTime(400);
    expect(JSON.parse(localStorage.getItem(kWorkspaceKey)!).instances).toHaveProperty("o");
  });
});

describe("a panel's details", () => {
  const details = () => workspaceStore.getState().ws.instances.o.state.details;

  it("are kept while the panel shows the context they were opened for, and across a start", () => {
    act(() => patchPanelState("o", { details: true }));
    const { rerender } = renderHook(({ shown }) => useDetailsOfOneContext("o", shown), { initialProps: { shown: "ctx-a" as string | null } });
    expect(details()).toBe(true);
    rerender({ shown: "ctx-a" });
    expect(details()).toBe(true);
  });

  it.each([
    ["another context closes them", "ctx-b", false],
    ["no context keeps them", null, true],
  ])("the panel going on to show %s", (_case, next, kept) => {
    act(() => patchPanelState("o", { details: true }));
    const { rerender } = renderHook(({ shown }) => useDetailsOfOneContext("o", shown), { initialProps: { shown: "ctx-a" as string | null } });
    rerender({ shown: next });
    expect(details()).toBe(kept);
  });

  it("start closed for a context opened after one whose details were shown, and stay as chosen for it", () => {
    act(() => patchPanelState("o", { details: true }));
    const { rerender } = renderHook(({ shown }) => useDetailsOfOneContext("o", shown), { initialProps: { shown: "ctx-a" as string | null } });
    rerender({ shown: "ctx-b" });
    act(() => patchPanelState("o", { details: true }));
    rerender({ shown: "ctx-b" });
    expect(details()).toBe(true);
  });
});
