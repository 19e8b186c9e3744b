// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DragDropEvent } from "../../frame/bridge/fileShell";
import {
  dropTargetStore,
  findDropTarget,
  installFileDropTarget,
  isPanelDropTarget,
  kNotebookDropText,
  type DropPlace,
} from "./fileDropTarget";

// A window like the main one: the sidebar, a notebook panel, two context panels of one
// context, and a panel that shows no context.
function page() {
  document.body.innerHTML = `
    <nav id="sidebar"><span id="row">A context</span></nav>
    <div data-exploration-panel="n1"><p id="note">note</p></div>
    <div data-context-panel="c1" data-panel-view="p1"><p id="in-p1">thought</p></div>
    <div data-context-panel="c1" data-panel-view="p2"><p id="in-p2">thought</p></div>
    <div data-context-panel="" data-panel-view="p3"><p id="in-p3">nothing open</p></div>
    <div data-context-panel="c2"><p id="unnamed">old panel</p></div>`;
}

/** Looks the position up in a table of CSS-pixel points, so the division by the ratio shows. */
function locator(points: Record<string, string>, ratio: number | undefined, active: string | null = "active") {
  const asked: Array<[number, number]> = [];
  return {
    asked,
    at: {
      ratio,
      active,
      elementFromPoint: (x: number, y: number) => {
        asked.push([x, y]);
        const id = points[`${x},${y}`];
        return id ? document.getElementById(id) : null;
      },
    },
  };
}

beforeEach(page);
afterEach(() => dropTargetStore.setState({ target: null, panel: null }));

describe("where dropped files go", () => {
  it.each<[string, string, DropPlace]>([
    ["a notebook panel: nowhere", "note", { target: null, panel: null, notebook: true }],
    ["a context panel: its context and panel", "in-p2", { target: "c1", panel: "p2", notebook: false }],
    ["a context panel without a panel id", "unnamed", { target: "c2", panel: null, notebook: false }],
    ["a panel showing no context: the active context", "in-p3", { target: "active", panel: null, notebook: false }],
    ["the sidebar: the active context", "row", { target: "active", panel: null, notebook: false }],
  ])("%s", (_name, id, place) => {
    const { at } = locator({ "10,20": id }, 1);
    expect(findDropTarget({ x: 10, y: 20 }, at)).toEqual(place);
  });

  it.each([
    [2, [10, 20]],
    [1.5, [40 / 3, 80 / 3]],
    [undefined, [20, 40]],
    [0, [20, 40]],
  ])("divides physical pixels by a device pixel ratio of %s", (ratio, point) => {
    const { at, asked } = locator({}, ratio);
    findDropTarget({ x: 20, y: 40 }, at);
    expect(asked).toEqual([point]);
  });

  it("without a position, or with no active context, falls back to the active context", () => {
    const { at } = locator({ "5,5": "row" }, 1, null);
    expect(findDropTarget(undefined, at)).toEqual({ target: null, panel: null, notebook: false });
    expect(findDropTarget({ x: 5, y: 5 }, at)).toEqual({ target: null, panel: null, notebook: false });
  });
});

describe("a panel drawn as the drop target", () => {
  it.each([
    [{ target: "c1", panel: "p1" }, "c1", "p1", false, true],
    [{ target: "c1", panel: "p1" }, "c1", "p2", true, false],
    [{ target: "c1", panel: null }, "c1", "p2", true, true],
    [{ target: "c1", panel: null }, "c1", "p1", false, false],
    [{ target: "c2", panel: null }, "c1", "p1", true, false],
    [{ target: null, panel: null }, "c1", "p1", true, false],
  ])("state %j, panel of %s %s (primary %s): %s", (state, context, panel, primary, shown) => {
    expect(isPanelDropTarget(state, context, panel, primary)).toBe(shown);
  });
});

describe("the installed drop target", () => {
  function installed(places: Record<string, DropPlace>) {
    let send: (e: DragDropEvent) => void = () => {};
    const attach = vi.fn(async () => {});
    const info = vi.fn();
    const stop = installFileDropTarget({
      listen: (cb) => {
        send = cb;
        return () => (send = () => {});
      },
      locate: (position) => places[`${position?.x},${position?.y}`] ?? { target: null, panel: null, notebook: false },
      attach,
      toast: { info, error: vi.fn() },
    });
    return { send: (e: DragDropEvent) => send(e), attach, info, stop };
  }
  const p1 = { target: "c1", panel: "p1", notebook: false };
  const p2 = { target: "c1", panel: "p2", notebook: false };
  const notebook = { target: null, panel: null, notebook: true };

  it("follows the pointer across two panels of one context and attaches where the files are let go", () => {
    const { send, attach } = installed({ "1,1": p1, "2,2": p2 });
    const changes: unknown[] = [];
    const unsubscribe = dropTargetStore.subscribe((s) => changes.push({ ...s }));
    send({ type: "enter", position: { x: 1, y: 1 } });
    send({ type: "over", position: { x: 1, y: 1 } });
    send({ type: "over", position: { x: 2, y: 2 } });
    send({ type: "drop", paths: ["/tmp/a.txt", "/tmp/b.txt"], position: { x: 2, y: 2 } });
    unsubscribe();
    expect(changes).toEqual([
      { target: "c1", panel: "p1" },
      { target: "c1", panel: "p2" },
      { target: null, panel: null },
    ]);
    expect(attach).toHaveBeenCalledWith("c1", ["/tmp/a.txt", "/tmp/b.txt"]);
  });

  it("clears the target when the files leave", () => {
    const { send } = installed({ "1,1": p1 });
    send({ type: "over", position: { x: 1, y: 1 } });
    send({ type: "leave" });
    expect(dropTargetStore.getState()).toEqual({ target: null, panel: null });
  });

  it("tells a drop on a notebook panel where files belong and attaches nothing", () => {
    const { send, attach, info } = installed({ "3,3": notebook });
    send({ type: "drop", paths: ["/tmp/a.txt"], position: { x: 3, y: 3 } });
    expect(attach).not.toHaveBeenCalled();
    expect(info).toHaveBeenCalledWith(kNotebookDropText);
  });

  it("says nothing for a drop with no context anywhere", () => {
    const { send, attach, info } = installed({});
    send({ type: "drop", paths: ["/tmp/a.txt"], position: { x: 9, y: 9 } });
    expect(attach).not.toHaveBeenCalled();
    expect(info).not.toHaveBeenCalled();
  });

  it("stops following once removed, and does nothing without a shell", () => {
    const { send, attach, stop } = installed({ "1,1": p1 });
    stop();
    send({ type: "drop", paths: ["/tmp/a.txt"], position: { x: 1, y: 1 } });
    expect(attach).not.toHaveBeenCalled();
    const none = installFileDropTarget({
      listen: () => {
        throw new Error("the shell bridge is not available");
      },
      locate: () => p1,
      attach,
      toast: { info: vi.fn(), error: vi.fn() },
    });
    expect(none).not.toThrow();
  });
});
