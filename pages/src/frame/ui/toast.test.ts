import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createToaster, errorText } from "./toast";
import { createUiStore } from "./uiStore";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("toast", () => {
  it.each([
    { kind: "info" as const, life: 2600 },
    { kind: "error" as const, life: 6000 },
  ])("$kind lives $life ms", ({ kind, life }) => {
    const store = createUiStore();
    createToaster(store)[kind]("hi");
    expect(store.getState().toasts).toEqual([{ id: 1, kind, text: "hi" }]);
    vi.advanceTimersByTime(life - 1);
    expect(store.getState().toasts).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(store.getState().toasts).toEqual([]);
  });

  it("a fifth toast pushes the oldest out; its timer then does nothing", () => {
    const store = createUiStore();
    const t = createToaster(store);
    t.info("1");
    vi.advanceTimersByTime(100);
    for (const text of ["2", "3", "4", "5"]) t.error(text);
    expect(store.getState().toasts.map((x) => x.id)).toEqual([2, 3, 4, 5]);
    const before = store.getState().toasts;
    vi.advanceTimersByTime(2500);
    expect(store.getState().toasts).toBe(before);
    vi.advanceTimersByTime(3499);
    expect(store.getState().toasts).toHaveLength(4);
    vi.advanceTimersByTime(1);
    expect(store.getState().toasts).toEqual([]);
  });

  it("ids count on per page", () => {
    const store = createUiStore();
    const t = createToaster(store);
    t.info("a");
    t.error("b");
    expect(store.getState().toasts.map((x) => x.id)).toEqual([1, 2]);
  });
});

describe("errorText", () => {
  it.each([
    { value: new Error("boom"), text: "boom" },
    { value: "plain", text: "plain" },
    { value: 42, text: "42" },
    { value: null, text: "null" },
  ])("$text", ({ value, text }) => expect(errorText(value)).toBe(text));
});
