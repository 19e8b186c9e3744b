// @vitest-environment happy-dom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kResultsDelayMs, useDelayedResults } from "./useDelayedResults";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function setup(loader: (q: string) => Promise<string[]>, first: string | null = "ab") {
  const toaster = { info: vi.fn(), error: vi.fn() };
  const hook = renderHook(({ query }) => useDelayedResults(query, loader, toaster), { initialProps: { query: first } });
  return { ...hook, toaster };
}

describe("useDelayedResults", () => {
  it("asks once, a moment after the typing stops, and has no results before the answer", async () => {
    const loader = vi.fn(async (q: string) => [q]);
    const { result, rerender } = setup(loader, "g");
    rerender({ query: "ga" });
    rerender({ query: "gar" });
    await act(async () => void vi.advanceTimersByTime(kResultsDelayMs - 1));
    expect(loader).not.toHaveBeenCalled();
    expect(result.current).toBeUndefined();
    await act(async () => void vi.advanceTimersByTime(1));
    expect(loader.mock.calls).toEqual([["gar"]]);
    expect(result.current).toEqual(["gar"]);
  });

  it("asks for an empty query without waiting", async () => {
    const loader = vi.fn(async () => ["recent"]);
    const { result } = setup(loader, "");
    await act(async () => void vi.advanceTimersByTime(0));
    expect(result.current).toEqual(["recent"]);
  });

  it("asks nothing for a null query", async () => {
    const loader = vi.fn(async () => ["x"]);
    setup(loader, null);
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(loader).not.toHaveBeenCalled();
  });

  it("drops an answer that comes after the query changed", async () => {
    const late = deferred<string[]>();
    const loader = vi.fn((q: string) => (q === "ab" ? late.promise : Promise.resolve([q])));
    const { result, rerender } = setup(loader, "ab");
    await act(async () => void vi.advanceTimersByTime(kResultsDelayMs));
    rerender({ query: "abc" });
    await act(async () => late.resolve(["stale"]));
    expect(result.current).toBeUndefined();
    await act(async () => void vi.advanceTimersByTime(kResultsDelayMs));
    expect(result.current).toEqual(["abc"]);
  });

  it("keeps the previous results when a load fails, and tells it", async () => {
    const loader = vi.fn(async (q: string) => {
      if (q === "bad") throw new Error("the list could not be read");
      return [q];
    });
    const { result, rerender, toaster } = setup(loader, "ok");
    await act(async () => void vi.advanceTimersByTime(kResultsDelayMs));
    rerender({ query: "bad" });
    await act(async () => void vi.advanceTimersByTime(kResultsDelayMs));
    expect(result.current).toEqual(["ok"]);
    expect(toaster.error).toHaveBeenCalledWith("the list could not be read");
  });
});
