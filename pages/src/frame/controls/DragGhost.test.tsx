// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createDataStore, type ContextSummary, type Folder } from "../store/dataStore";
import { createDragStore, type DragState } from "./dragStore";
import { DockDropPreview, DragGhost } from "./DragGhost";
import type { DragSubject } from "./dragTypes";

afterEach(cleanup);

const never = () => new Promise<never>(() => {});
const folders = [
  { id: "F", name: "Work", parent_id: null },
  { id: "G", name: "Home", parent_id: null },
] as Folder[];
const contexts = [{ id: "c1", title: "Plan", folder_id: "F", last_active_at: 1 }] as ContextSummary[];

function setup() {
  const drag = createDragStore();
  const data = createDataStore({ context: { list: never, summaries: never }, folder: { list: never }, capture: { inboxCount: never } });
  data.setState({ folders, contexts });
  render(
    <>
      <DragGhost drag={drag} data={data} />
      <DockDropPreview drag={drag} />
    </>,
  );
  const ghost = () => document.querySelector<HTMLElement>("[data-drag-ghost]");
  const set = (state: Partial<DragState>) => act(() => drag.setState(state));
  return { set, ghost };
}

beforeEach(() => {
  Object.assign(window, { innerWidth: 1000, innerHeight: 700 });
});

describe("DragGhost", () => {
  it("draws nothing while nothing is dragged", () => {
    const { ghost } = setup();
    expect(ghost()).toBeNull();
  });

  it.each<{ name: string; subject: DragSubject; over: { kind: "top" } | { kind: "folder"; id: string } | null; state: string; caption: string }>([
    { name: "no target", subject: { kind: "context", id: "c1", label: "Plan" }, over: null, state: "none", caption: "" },
    { name: "top level", subject: { kind: "context", id: "c1", label: "Plan" }, over: { kind: "top" }, state: "ok", caption: "Move to the top level" },
    { name: "another folder", subject: { kind: "context", id: "c1", label: "Plan" }, over: { kind: "folder", id: "G" }, state: "ok", caption: "Move into Home" },
    { name: "its own folder", subject: { kind: "context", id: "c1", label: "Plan" }, over: { kind: "folder", id: "F" }, state: "no", caption: "" },
    {
      name: "a folder onto itself",
      subject: { kind: "folder", id: "F", label: "Work" },
      over: { kind: "folder", id: "F" },
      state: "no",
      caption: "A folder cannot go inside itself or one of its own folders",
    },
  ])("$name", ({ subject, over, state, caption }) => {
    const { set, ghost } = setup();
    set({ subject, over, x: 10, y: 10 });
    expect(ghost()?.dataset.dropState).toBe(state);
    expect(ghost()?.textContent).toBe(`${subject.label}${caption}`);
  });

  it("dragged to the window's bottom-right corner it stays inside the window", () => {
    const { set, ghost } = setup();
    set({ subject: { kind: "context", id: "c1", label: "Plan" }, over: null, x: 999, y: 699 });
    const box = ghost()!;
    expect(parseFloat(box.style.left) + 260).toBeLessThanOrEqual(1000);
    expect(parseFloat(box.style.top)).toBeLessThanOrEqual(700 - 58);
  });

  it("over the dock shows the drop preview instead, with its zone", () => {
    const { set, ghost } = setup();
    const rect = { left: 300, top: 40, width: 400, height: 500 };
    set({ subject: { kind: "context", id: "c1", label: "Plan" }, over: { kind: "dock", groupId: "g1", zone: "right", rect, open: false } });
    expect(document.querySelectorAll("[data-drag-ghost]")).toHaveLength(1);
    expect(ghost()?.dataset.dropState).toBe("ok");
    expect(ghost()?.textContent).toBe("PlanOpen on the right");
    const area = document.querySelector<HTMLElement>("[data-dock-drop]")!;
    expect(area.dataset.dockDrop).toBe("right");
    expect([area.style.left, area.style.width]).toEqual(["300px", "400px"]);
    set({ over: { kind: "dock", groupId: "g1", zone: "center", rect, open: true } });
    expect(document.querySelector<HTMLElement>("[data-dock-drop]")!.dataset.dockDrop).toBe("open");
    expect(ghost()?.textContent).toBe("PlanOpen here already: shows it");
  });
});
