// The page-wide state of the work timer and its actions. The timer sends no
// change events, so the page asks again after each action, when the window
// comes back into view or gains focus, and every minute.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { CommandClient } from "../../frame/commands/commandClient";
import { errorText, toast, type Toaster } from "../../frame/ui/toast";
import { dayBounds, type DayTotal, type TodayTotals, type WorkMode, type WorkStatus } from "./workTime";

export const kRefreshEveryMs = 60_000;

/** The commands the timer calls. */
export interface WorkCommands {
  status(): Promise<unknown>;
  totals(bounds: number[]): Promise<unknown>;
  start(mode: WorkMode): Promise<unknown>;
  pause(): Promise<unknown>;
  resume(): Promise<unknown>;
  stop(): Promise<unknown>;
}

export interface WorkTimerState {
  status: WorkStatus | null;
  today: TodayTotals | null;
  picked: WorkMode;
  busy: boolean;
}

export interface WorkTimerStore {
  store: StoreApi<WorkTimerState>;
  refresh(): Promise<void>;
  runAction(command: (work: WorkCommands) => Promise<unknown>): Promise<void>;
  pickMode(mode: WorkMode): Promise<void>;
  start(): Promise<void>;
  pause(): Promise<void>;
  resume(): Promise<void>;
  stop(): Promise<void>;
  /** Sets up the refreshes on visibility, focus and the minute, once; gives their removal. */
  keepFresh(): () => void;
}

export function createWorkTimerStore(
  work: WorkCommands = CommandClient.work as WorkCommands,
  toaster: Toaster = toast,
  clock: () => number = Date.now,
): WorkTimerStore {
  const store = createStore<WorkTimerState>()(() => ({ status: null, today: null, picked: "deep", busy: false }));
  let generation = 0;
  let removeRefreshes: (() => void) | null = null;

  const take = (status: WorkStatus) =>
    store.setState((s) => ({ status, picked: status.current?.mode ?? s.picked }));

  const refresh = async () => {
    const now = clock();
    const mine = ++generation;
    try {
      const [status, days] = await Promise.all([work.status(), work.totals(dayBounds(now))]);
      if (mine !== generation) return;
      const day = (days as DayTotal[])[0];
      take(status as WorkStatus);
      store.setState({ today: { from: day.from, to: day.to, deep: day.deep_ms, shallow: day.shallow_ms, at: now } });
    } catch (failure) {
      if (mine === generation) toaster.error(errorText(failure));
    }
  };

  const runAction = async (command: (w: WorkCommands) => Promise<unknown>) => {
    if (store.getState().busy) return;
    store.setState({ busy: true });
    try {
      take((await command(work)) as WorkStatus);
    } catch (failure) {
      toaster.error(errorText(failure));
    }
    store.setState({ busy: false });
    await refresh();
  };

  const keepFresh = () => {
    if (removeRefreshes) return removeRefreshes;
    const again = () => void refresh();
    const onVisible = () => {
      if (document.visibilityState === "visible") again();
    };
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("focus", again);
    const timer = setInterval(again, kRefreshEveryMs);
    void refresh();
    removeRefreshes = () => {
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("focus", again);
      clearInterval(timer);
      removeRefreshes = null;
    };
    return removeRefreshes;
  };

  return {
    store,
    refresh,
    runAction,
    pickMode: async (mode) => {
      const current = store.getState().status?.current;
      if (current && current.mode !== mode) return runAction((w) => w.start(mode));
      store.setState({ picked: mode });
    },
    start: () => runAction((w) => w.start(store.getState().picked)),
    pause: () => runAction((w) => w.pause()),
    resume: () => runAction((w) => w.resume()),
    stop: () => runAction((w) => w.stop()),
    keepFresh,
  };
}

/** The page's one timer. */
export const workTimer = createWorkTimerStore();

export function useWorkTimer<T>(select: (s: WorkTimerState) => T, timer: WorkTimerStore = workTimer): T {
  return useStore(timer.store, select);
}
