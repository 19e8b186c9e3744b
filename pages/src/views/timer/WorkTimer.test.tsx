// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WorkStatus } from "./workTime";
import { WorkTimer } from "./WorkTimer";
import { createWorkTimerStore, type WorkCommands } from "./workTimerStore";

const T0 = Date.UTC(2026, 5, 10, 9, 0, 0);

function program(status: WorkStatus | null): WorkCommands {
  const answer = () => (status ? Promise.resolve(status) : new Promise<never>(() => {}));
  return {
    status: answer,
    totals: async (b) => [{ from: b[0], to: b[1], deep_ms: 0, shallow_ms: 0 }],
    start: answer,
    pause: answer,
    resume: answer,
    stop: answer,
  };
}

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("WorkTimer", () => {
  it("shows the idle button before the first answer", () => {
    const timer = createWorkTimerStore(program(null));
    render(<WorkTimer timer={timer} />);
    const button = screen.getByRole("button", { name: "Work timer" });
    expect(button.dataset.timer).toBe("idle");
  });

  it("ticks the running clock on each whole second and names the session", async () => {
    const status: WorkStatus = {
      current: {
        id: "s",
        mode: "deep",
        state: "running",
        started_at: T0 - 65_400,
        ended_at: null,
        duration_ms: 0,
        running_since: T0 - 65_400,
        stop_reason: null,
      },
      last: null,
    };
    const timer = createWorkTimerStore(program(status));
    render(<WorkTimer timer={timer} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    const button = screen.getByRole("button", { name: "Deep Work · running · 1m" });
    const clock = () => button.querySelector("[data-value=elapsed]")!.textContent;
    expect(button.dataset.timer).toBe("running");
    expect(clock()).toBe("00:01:05");
    // 65.4 s elapsed: the next whole second comes 0.6 s later.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(590);
    });
    expect(clock()).toBe("00:01:05");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20);
    });
    expect(clock()).toBe("00:01:06");
    for (const shown of ["00:01:07", "00:01:08", "00:01:09"]) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1_000);
      });
      expect(clock()).toBe(shown);
    }
  });

  it("shows a paused session's fixed time with its ring", async () => {
    const status: WorkStatus = {
      current: {
        id: "s",
        mode: "shallow",
        state: "paused",
        started_at: T0 - 3_600_000,
        ended_at: null,
        duration_ms: 3_725_000,
        running_since: null,
        stop_reason: null,
      },
      last: null,
    };
    const timer = createWorkTimerStore(program(status));
    render(<WorkTimer timer={timer} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5_000);
    });
    const button = screen.getByRole("button", { name: "Shallow Work · paused · 1h 02m" });
    expect(button.querySelector("[data-value=elapsed]")!.textContent).toBe("01:02:05");
    expect(button.dataset.mode).toBe("shallow");
  });
});
