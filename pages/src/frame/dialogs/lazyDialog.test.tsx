// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createUiStore } from "../ui/uiStore";
import { DialogHost } from "./DialogHost";
import { createDialogRegistry, type DialogComponent } from "./dialogRegistry";
import { registerLazyDialog } from "./lazyDialog";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const History: DialogComponent<"history"> = ({ contextId }) => <p data-testid="dialog">{`history ${contextId}`}</p>;

/** A chunk that arrives (or fails) when the test says so. */
function heldChunk() {
  let arrive!: (component: DialogComponent<"history">) => void;
  let fail!: (error: Error) => void;
  const chunk = new Promise<DialogComponent<"history">>((ok, bad) => {
    arrive = ok;
    fail = bad;
  });
  const load = vi.fn(() => chunk);
  return { load, arrive: (c: DialogComponent<"history">) => act(async () => arrive(c)), fail: (e: Error) => act(async () => fail(e)) };
}

function setup() {
  const store = createUiStore();
  const registry = createDialogRegistry();
  const chunk = heldChunk();
  registerLazyDialog("history", chunk.load, registry);
  render(<DialogHost store={store} registry={registry} />);
  const shown = () => screen.queryByTestId("dialog")?.textContent ?? null;
  return { store, registry, chunk, shown };
}

describe("a dialog whose code loads on first use", () => {
  it("loads nothing until it is first asked for", () => {
    const { chunk } = setup();
    expect(chunk.load).not.toHaveBeenCalled();
  });

  it("asked for before its code has come, stays open and is drawn when the code arrives", async () => {
    const { store, chunk, shown } = setup();
    act(() => store.getState().openDialog({ type: "history", contextId: "c1" }));
    expect(chunk.load).toHaveBeenCalledTimes(1);
    expect(shown()).toBeNull();
    expect(store.getState().dialog).toEqual({ type: "history", contextId: "c1" });
    await chunk.arrive(History);
    expect(shown()).toBe("history c1");
  });

  it("once its code is in, draws at once and loads it no more", async () => {
    const { store, registry, chunk, shown } = setup();
    act(() => store.getState().openDialog({ type: "history", contextId: "c1" }));
    await chunk.arrive(History);
    act(() => store.getState().closeDialog());
    expect(registry.lookup("history")).toBe(History);
    act(() => store.getState().openDialog({ type: "history", contextId: "c2" }));
    expect(shown()).toBe("history c2");
    expect(chunk.load).toHaveBeenCalledTimes(1);
  });

  it("a request closed before the code arrives stays closed", async () => {
    const { store, chunk, shown } = setup();
    act(() => store.getState().openDialog({ type: "history", contextId: "c1" }));
    act(() => store.getState().closeDialog());
    await chunk.arrive(History);
    expect(store.getState().dialog).toBeNull();
    expect(shown()).toBeNull();
  });

  it("code that fails to load closes the request with an error, and the page goes on", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { store, registry, chunk, shown } = setup();
    act(() => store.getState().openDialog({ type: "history", contextId: "c1" }));
    await chunk.fail(new Error("gone"));
    expect(store.getState().dialog).toBeNull();
    expect(shown()).toBeNull();
    expect(registry.lookup("history")).toBeUndefined();
    expect(errors.mock.calls.map((c) => String(c[0]))).toContain('The "history" dialog did not load');
  });

  it("unregistered, neither the stand-in nor the arrived dialog stays registered", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {}); // the host's word on the request it cannot draw
    const store = createUiStore();
    const registry = createDialogRegistry();
    const chunk = heldChunk();
    const unregister = registerLazyDialog("history", chunk.load, registry);
    render(<DialogHost store={store} registry={registry} />);
    act(() => store.getState().openDialog({ type: "history", contextId: "c1" }));
    unregister();
    await chunk.arrive(History);
    expect(registry.lookup("history")).toBeUndefined();
  });
});
