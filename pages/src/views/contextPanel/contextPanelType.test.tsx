// @vitest-environment happy-dom
import { act, render, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { readingMark, readingMarks, setReadingMark } from "../../frame/workspace/readingMarks";
import { clearSpots, panelSpot, rememberSpot } from "../../frame/sessions/spots";
import { dataStore } from "../../frame/store/dataStore";
import { uiStore } from "../../frame/ui/uiStore";
import { contextPanelType } from "./contextPanelType";
import { ctx, panel, workspaceOf } from "../../frame/workspace/workspaceFixtures";
import { emptyWorkspace, workspaceStore } from "../../frame/workspace/workspaceStore";

const summary = (id: string, title: string) => ({ id, title, last_active_at: 0 });

afterEach(() => {
  clearSpots();
  act(() => {
    workspaceStore.setState({ ws: emptyWorkspace() });
    uiStore.setState({ contextId: null });
    dataStore.setState({ contexts: [] });
  });
});

describe("the context panel type", () => {
  it.each([
    ["a primary panel shows the active context's title", "p", "c2", "Second"],
    ["another panel shows its own subject's title", "o", "c2", "First"],
    ["a context the data store does not know reads Context", "u", null, "Context"],
    ["a primary panel without an active context reads No context open", "p", null, "No context open"],
    ["an empty panel reads No context open", "e", "c2", "No context open"],
  ])("%s", (_, id, active, want) => {
    const panels = [panel("p", "context", ctx("c1")), panel("o", "context", ctx("c1")), panel("u", "context", ctx("zz")), panel("e", "context", null)];
    act(() => {
      workspaceStore.setState({ ws: workspaceOf(panels, { primary: "p" }) });
      uiStore.setState({ contextId: active });
      dataStore.setState({ contexts: [summary("c1", "First"), summary("c2", "Second")] });
    });
    const target = panels.find((p) => p.id === id)!;
    const { result } = renderHook(() => contextPanelType.useTitle(target));
    expect(result.current).toBe(want);
  });

  it("marks the primary panel with a dot and a composer-only panel with a pen", () => {
    const Marks = contextPanelType.TabExtra!;
    act(() => workspaceStore.setState({ ws: workspaceOf([panel("p", "context", null), panel("c", "context", null)], { primary: "p", composer: "c" }) }));
    const primary = render(<Marks panel={panel("p", "context", null)} />);
    expect(primary.getByRole("img").getAttribute("aria-label")).toBe("The context you are working in");
    const composer = render(<Marks panel={panel("c", "context", null)} />);
    expect(composer.getAllByRole("img")[1].getAttribute("title")).toBe("The composer is here");
  });

  it("saves the panel's stream spot and gives it back on restore, also for upgraded panels", () => {
    const spot = { key: "k", cursor: "c", offset: 4, atEnd: false };
    const shown = panel("p1", "context", ctx("c1"));
    expect(contextPanelType.snapshot!(shown)).toBeUndefined();
    rememberSpot("c1", spot, "p1");
    expect(contextPanelType.snapshot!(shown)).toEqual({ spot });
    clearSpots();
    contextPanelType.restore!({ ...shown, state: { spot } });
    expect(panelSpot("c1", "p1")).toEqual(spot);
    contextPanelType.restore!(panel("p2", "context", null, { contextId: "c9", spot: { key: "k", cursor: "x" } }));
    expect(panelSpot("c9", "p2")).toEqual({ key: "k", cursor: "x", offset: 0, atEnd: false });
    contextPanelType.restore!(panel("p3", "context", ctx("c3"), { spot: { key: 1, cursor: "x" } }));
    expect(panelSpot("c3", "p3")).toBeUndefined();
  });

  it("saves the panel's Reader mark with the spot and gives back only a well-formed one", () => {
    const shown = panel("p1", "context", ctx("c1"));
    setReadingMark("p1", "c1", { id: "e1", cursor: null });
    expect(contextPanelType.snapshot!(shown)).toEqual({ reading: { id: "e1", cursor: null } });
    readingMarks.setState({ marks: {} });
    contextPanelType.restore!({ ...shown, state: { reading: { id: "e2", cursor: "k2" } } });
    expect(readingMark("p1", "c1")).toEqual({ id: "e2", cursor: "k2" });
    for (const reading of [{ id: 3, cursor: null }, { id: "e3", cursor: 7 }, "e3", null]) {
      contextPanelType.restore!(panel("p4", "context", ctx("c4"), { reading }));
      expect(readingMark("p4", "c4")).toBeUndefined();
    }
  });
});
