import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createEnvironmentStore } from "./environmentStore";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const kEnv = { tutorial: false, tutorial_supported: true, fresh: true };

describe("loadEnvironment", () => {
  it("retries every 200 ms and stores the first answer, with one promise for every call", async () => {
    let calls = 0;
    const getEnvironment = vi.fn(async () => {
      if (++calls <= 10) throw "state not managed";
      return kEnv;
    });
    const env = createEnvironmentStore({ getEnvironment, getSettings: vi.fn() });
    const first = env.loadEnvironment();
    expect(env.loadEnvironment()).toBe(first);
    await vi.advanceTimersByTimeAsync(1999);
    expect(env.store.getState().env).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await first;
    expect(env.store.getState().env).toEqual(kEnv);
    expect(getEnvironment).toHaveBeenCalledTimes(11);
  });

  it("gives up quietly after 60 tries and never tries again", async () => {
    const getEnvironment = vi.fn(() => Promise.reject("state not managed"));
    const env = createEnvironmentStore({ getEnvironment, getSettings: vi.fn() });
    const done = env.loadEnvironment();
    await vi.advanceTimersByTimeAsync(60 * 200);
    await done;
    expect(getEnvironment).toHaveBeenCalledTimes(60);
    expect(env.store.getState().env).toBeNull();
    await env.loadEnvironment();
    await vi.advanceTimersByTimeAsync(1000);
    expect(getEnvironment).toHaveBeenCalledTimes(60);
  });
});

describe("loadShortcutKeys", () => {
  it("stores the shortcuts from the settings, and keeps them when reading fails", async () => {
    const getSettings = vi
      .fn()
      .mockResolvedValueOnce({ capture_shortcut: "Alt+Space", switch_shortcut: null, capture_error: null, switch_error: "taken" })
      .mockRejectedValueOnce("state not managed");
    const env = createEnvironmentStore({ getEnvironment: vi.fn(), getSettings });
    await env.loadShortcutKeys();
    const keys = { capture: "Alt+Space", switch: null, captureError: null, switchError: "taken" };
    expect(env.store.getState().keys).toEqual(keys);
    await env.loadShortcutKeys();
    expect(env.store.getState().keys).toEqual(keys);
  });
});
