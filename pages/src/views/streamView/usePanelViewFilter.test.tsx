// @vitest-environment happy-dom
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { StreamActions, StreamData } from "../../frame/sessions/streamSessions";
import { usePanelViewFilter } from "./usePanelViewFilter";
import { kZeroLevel } from "../../frame/stream/viewFilter";

function data(filter: StreamData["filter"], openQuestions: number): StreamData {
  const level = { ...kZeroLevel, questions_open: openQuestions, questions_answered: 1 };
  return {
    head: { filter_counts: { all: level, top: level, notebooks: 0 }, references: [] },
    win: { entries: [], links: [], older: false, newer: false, flat: false },
    filter,
    status: "ready",
    loadingOlder: false,
    loadingNewer: false,
  };
}

const actions = () => ({ setFilter: vi.fn() }) as unknown as StreamActions & { setFilter: ReturnType<typeof vi.fn> };

describe("a panel's view filter", () => {
  it("drops a spent filter it took over from the source for good", () => {
    const a = actions();
    const { result, rerender } = renderHook(({ d }) => usePanelViewFilter(d, a), { initialProps: { d: data({ questions: "open" }, 0) } });
    expect(a.setFilter).toHaveBeenLastCalledWith(null);
    rerender({ d: data(null, 0) });
    rerender({ d: data(null, 2) });
    expect(a.setFilter).toHaveBeenCalledTimes(1);
    expect(result.current.signature).toBe("");
  });

  it("keeps a choice made in the panel, which acts again once it matches something", () => {
    const a = actions();
    const { result, rerender } = renderHook(({ d }) => usePanelViewFilter(d, a), { initialProps: { d: data(null, 1) } });
    act(() => result.current.setFilter({ questions: "open" }));
    expect(a.setFilter).toHaveBeenLastCalledWith({ questions: "open" });
    rerender({ d: data({ questions: "open" }, 0) });
    expect(a.setFilter).toHaveBeenLastCalledWith(null);
    expect(result.current.signature).toBe("");
    rerender({ d: data(null, 1) });
    expect(a.setFilter).toHaveBeenLastCalledWith({ questions: "open" });
    expect(result.current.signature).toBe("q:open");
  });
});
