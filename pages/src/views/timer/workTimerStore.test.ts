// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Toaster } from "../../frame/ui/toast";
import type { WorkMode, WorkSession, WorkStatus } from "./workTime";
import { createWorkTimerStore, kRefreshEveryMs, type WorkCommands } from "./workTimerStore";

function sessionOf(mode: WorkMode, state: WorkSession["state"]): WorkSession {
  return {
    id: mode,
    mode,
    state,
    started_at: 1,
    ended_at: null,
    duration_ms: 0,
    running_since: state === "running" ? 1 : null,
    stop_reason: null,
  };
}

/** A timer program in memory: it keeps the current session and logs every call. */
function fakeProgram() {
  const calls: string[] = [];
  let current: WorkSession | null = null;
  const reply = (): WorkStatus => ({ current, last: null });
  const work: WorkCommands = {
    status: async () => (calls.push("status"), reply()),
    totals: async (bounds) => (calls.push("totals"), [{ from: bounds[0], to: bounds[1], deep_ms: 60_000, shallow_ms: 0 }]),
    start: async (mode) => {
      calls.push(`start ${mode}`);
      current = sessionOf(mode, "running");
      return reply();
    },
    pause: async () => {
      calls.push("pause");
      if (current) current = sessionOf(current.mode, "paused");
      return reply();
    },
    resume: async () => (calls.push("resume"), reply()),
    stop: async () => {
      calls.push("stop");
      current = null;
      return reply();
    },
  };
  return { work, calls, set: (s: WorkSession | null) => (current = s) };
}

function toaster() {
  const errors: string[] = [];
  const t: Toaster = { info: () => {}, error: (text) => void errors.push(text) };
  return { t, errors };
}

afterEach(() => vi.useRealTimers());

describe("the work timer's store", () => {
  it("takes the status and today's first day, and follows the current session's mode", async () => {
    const program = fakeProgram();
    program.set(sessionOf("shallow", "paused"));
    const timer = createWorkTimerStore(program.work, toaster().t, () => 5_000);
    await timer.refresh();
    const state = timer.store.getState();
    expect(state.status?.current?.mode).toBe("shallow");
    expect(state.picked).toBe("shallow");
    expect(state.today).toMatchObject({ deep: 60_000, shallow: 0, at: 5_000 });
  });

  it("drops the answer of a refresh that a later one overtook", async () => {
    const program = fakeProgram();
    let release: (v: unknown) => void = () => {};
    const slow = { ...program.work, status: () => new Promise((r) => (release = r)) };
    const timer = createWorkTimerStore(slow, toaster().t);
    const first = timer.refresh();
    // The second refresh answers at once; the first one's late answer changes nothing.
    slow.status = async () => ({ current: sessionOf("deep", "running"), last: null });
    await timer.refresh();
    release({ current: null, last: null });
    await first;
    expect(timer.store.getState().status?.current?.mode).toBe("deep");
  });

  it("ignores an action while another runs, and refreshes after each", async () => {
    const program = fakeProgram();
    const timer = createWorkTimerStore(program.work, toaster().t);
    await timer.start();
    program.calls.length = 0;
    const first = timer.pause();
    const second = timer.pause();
    await Promise.all([first, second]);
    expect(program.calls).toEqual(["pause", "status", "totals"]);
    expect(timer.store.getState().busy).toBe(false);
  });

  it("switches when the other mode is current, and otherwise only changes what Start starts", async () => {
    const program = fakeProgram();
    const timer = createWorkTimerStore(program.work, toaster().t);
    await timer.pickMode("shallow");
    expect(program.calls).toEqual([]);
    await timer.start();
    expect(program.calls[0]).toBe("start shallow");
    await timer.pause();
    program.calls.length = 0;
    await timer.pickMode("deep");
    expect(program.calls[0]).toBe("start deep");
    expect(timer.store.getState().status?.current?.mode).toBe("deep");
  });

  it("tells a failed action and still refreshes, keeping what was shown", async () => {
    const program = fakeProgram();
    const { t, errors } = toaster();
    const failing = { ...program.work, stop: async () => Promise.reject(new Error("Moraine is closing")) };
    const timer = createWorkTimerStore(failing, t);
    await timer.start();
    program.calls.length = 0;
    await timer.stop();
    expect(errors).toEqual(["Moraine is closing"]);
    expect(program.calls).toEqual(["status", "totals"]);
    expect(timer.store.getState().status?.current?.state).toBe("running");
  });

  it("refreshes on focus, when the page becomes visible and every minute, set up once", async () => {
    vi.useFakeTimers();
    const program = fakeProgram();
    const timer = createWorkTimerStore(program.work, toaster().t);
    const remove = timer.keepFresh();
    expect(timer.keepFresh()).toBe(remove);
    await vi.advanceTimersByTimeAsync(0);
    const statusCalls = () => program.calls.filter((c) => c === "status").length;
    expect(statusCalls()).toBe(1);
    window.dispatchEvent(new Event("focus"));
    document.dispatchEvent(new Event("visibilitychange"));
    await vi.advanceTimersByTimeAsync(kRefreshEveryMs);
    expect(statusCalls()).toBe(4);
    remove();
    await vi.advanceTimersByTimeAsync(kRefreshEveryMs);
    expect(statusCalls()).toBe(4);
  });
});
