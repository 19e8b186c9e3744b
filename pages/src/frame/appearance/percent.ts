// A percent setting kept in page storage: zoom and text size share it.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { PageStorage } from "./pageStorage";

export interface PercentRange {
  step: number;
  min: number;
  max: number;
}

/** Numbers and non-blank texts round to the step (halves up) and clamp; anything else is 100. */
export function normalizePercent(value: unknown, range: PercentRange): number {
  let n: number;
  if (typeof value === "number") n = value;
  else if (typeof value === "string" && value.trim() !== "") n = Number(value);
  else return 100;
  if (!Number.isFinite(n)) return 100;
  const rounded = Math.floor(n / range.step + 0.5) * range.step;
  return Math.min(range.max, Math.max(range.min, rounded));
}

export interface PercentState {
  /** The current percent, always normalised. */
  percent: number;
  /** Whether the last change reached storage. */
  saved: boolean;
}

export interface PercentSettingOptions {
  key: string;
  range: PercentRange;
  storage: () => PageStorage | undefined;
  /** Puts the percent into effect; a failure is the caller's to swallow. */
  apply: (percent: number) => void;
}

export interface PercentSetting {
  store: StoreApi<PercentState>;
  /** Normalises, stores (key removed at 100), updates the store and applies; gives the percent. */
  set(value: unknown): number;
  /** Applies the current percent again. */
  apply(): void;
}

/** The stored percent, normalised; 100 when storage can't be read. */
export function readPercent(storage: () => PageStorage | undefined, key: string, range: PercentRange): number {
  try {
    return normalizePercent(storage()?.getItem(key), range);
  } catch {
    return 100;
  }
}

export function createPercentSetting(options: PercentSettingOptions): PercentSetting {
  const { key, range, storage, apply } = options;
  const store = createStore<PercentState>()(() => ({
    percent: readPercent(storage, key, range),
    saved: true,
  }));

  function write(percent: number): boolean {
    try {
      const s = storage();
      if (!s) return false;
      if (percent === 100) s.removeItem(key);
      else s.setItem(key, String(percent));
      return true;
    } catch {
      return false;
    }
  }

  return {
    store,
    set(value) {
      const percent = normalizePercent(value, range);
      const saved = write(percent);
      store.setState({ percent, saved });
      apply(percent);
      return percent;
    },
    apply() {
      apply(store.getState().percent);
    },
  };
}
