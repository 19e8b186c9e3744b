import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { followConversion, kEventName } from "./conversionFollow";

describe("following a running conversion", () => {
  let emit: (payload: unknown) => void = () => {};
  const reload = vi.fn();
  const setChars = vi.fn();
  const stop = vi.fn();
  beforeEach(() => {
    vi.useFakeTimers();
    reload.mockClear();
    setChars.mockClear();
    followConversion("g1", {
      listen: (event, cb) => {
        expect(event).toBe(kEventName);
        emit = cb;
        return stop;
      },
      reload,
      setChars,
      now: () => Date.now(),
    });
  });
  afterEach(() => vi.useRealTimers());

  it("reloads once on listening, then at most once per 500 ms of text events", () => {
    expect(reload).toHaveBeenCalledTimes(1);
    // 10 s of text at 200 per second.
    for (let i = 1; i <= 2000; i++) {
      vi.advanceTimersByTime(5);
      emit({ generation_id: "g1", kind: "text", chars: i });
    }
    expect(setChars).toHaveBeenLastCalledWith(2000);
    expect(reload.mock.calls.length).toBeLessThanOrEqual(21);
    expect(reload.mock.calls.length).toBeGreaterThanOrEqual(19);
  });

  it.each(["started", "retrying", "ended", "finished"])("a %s event reloads at once, even right after a reload", (kind) => {
    emit({ generation_id: "g1", kind: "text", chars: 5 });
    emit({ generation_id: "g1", kind, chunk_id: "r" });
    expect(reload).toHaveBeenCalledTimes(2);
    expect(setChars.mock.calls.at(-1)).toEqual([kind === "started" ? 0 : 5]);
  });

  it("ignores the events of other conversions", () => {
    emit({ generation_id: "g2", kind: "finished" });
    emit({ generation_id: "g2", kind: "text", chars: 9 });
    expect(reload).toHaveBeenCalledTimes(1);
    expect(setChars).not.toHaveBeenCalled();
  });
});
