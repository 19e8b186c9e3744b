import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("main page zoom", () => {
  it("goes to the shell's set-zoom operation", async () => {
    const setZoom = vi.fn();
    vi.stubGlobal("window", { __morBridge: { shell: { setZoom } } });
    const page = await import("./mainPage");
    page.setZoomPercent(120);
    expect(setZoom).toHaveBeenCalledWith(1.2);
    expect(page.zoomStore.getState().percent).toBe(120);
  });

  it("loads without a page, storage or shell", async () => {
    const page = await import("./mainPage");
    const shared = await import("./shared");
    expect(page.zoomIn()).toBe(110);
    expect(page.zoomStore.getState().saved).toBe(false);
    expect(shared.readTheme()).toBe("paper-light");
  });
});
