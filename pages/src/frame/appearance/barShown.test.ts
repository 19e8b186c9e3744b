import { describe, expect, it, vi } from "vitest";
import { applyAppearanceWhenShown, kBarShownEvent } from "./barShown";

describe("applyAppearanceWhenShown", () => {
  it("applies the appearance at each showing of the bar until stopped", () => {
    const apply = vi.fn();
    const handlers = new Map<string, (payload: unknown) => void>();
    const stop = vi.fn();
    const off = applyAppearanceWhenShown(apply, (event, cb) => {
      handlers.set(event, cb);
      return stop;
    });
    expect([...handlers.keys()]).toEqual([kBarShownEvent]);
    expect(apply).not.toHaveBeenCalled();
    handlers.get(kBarShownEvent)!({ mode: "capture" });
    handlers.get(kBarShownEvent)!({ mode: "switch" });
    expect(apply).toHaveBeenCalledTimes(2);
    off();
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it("watches nothing and does not throw without a shell", () => {
    const apply = vi.fn();
    const off = applyAppearanceWhenShown(apply);
    expect(() => off()).not.toThrow();
    expect(apply).not.toHaveBeenCalled();
  });
});
