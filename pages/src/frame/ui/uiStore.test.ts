import { describe, expect, it } from "vitest";
import { createUiStore } from "./uiStore";

describe("uiStore", () => {
  it("starts on the working view with nothing open", () => {
    const s = createUiStore().getState();
    expect([s.view, s.contextId, s.dialog, s.openFolders, s.toasts]).toEqual(["working", null, null, {}, []]);
  });

  it.each<{ start: Record<string, true>; id: string; end: Record<string, true> }>([
    { start: {}, id: "a", end: { a: true } },
    { start: { a: true }, id: "a", end: {} },
    { start: { a: true }, id: "b", end: { a: true, b: true } },
  ])("toggleFolder $id on $start", ({ start, id, end }) => {
    const store = createUiStore();
    store.setState({ openFolders: start });
    store.getState().toggleFolder(id);
    expect(store.getState().openFolders).toEqual(end);
  });

  it("openFolder adds every id", () => {
    const store = createUiStore();
    store.getState().openFolder(["a"]);
    store.getState().openFolder(["a", "b", "c"]);
    expect(store.getState().openFolders).toEqual({ a: true, b: true, c: true });
  });

  it("openDialog replaces the open dialog; closeDialog clears it", () => {
    const store = createUiStore();
    store.getState().openDialog({ type: "history", contextId: "c1" });
    store.getState().openDialog({ type: "view-checkpoint", id: "k1" });
    expect(store.getState().dialog).toEqual({ type: "view-checkpoint", id: "k1" });
    store.getState().closeDialog();
    expect(store.getState().dialog).toBeNull();
  });
});
