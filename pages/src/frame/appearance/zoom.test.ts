import { describe, expect, it } from "vitest";
import { FakeStorage } from "./fakes";
import { createZoom, zoomActionForKey, type ZoomKeyEvent } from "./zoom";

function setup(entries: Record<string, string> = {}, setZoom: (f: number) => unknown = () => {}) {
  const storage = new FakeStorage(entries);
  const factors: number[] = [];
  const zoom = createZoom({
    storage: () => storage,
    setZoom: (f) => {
      factors.push(f);
      return setZoom(f);
    },
  });
  return { storage, factors, zoom };
}

describe("zoom store", () => {
  it.each<[Record<string, string>, number]>([
    [{}, 100],
    [{ "mor.zoom": "135" }, 140],
    [{ "mor.zoom": "1000" }, 200],
    [{ "mor.zoom": "30" }, 50],
    [{ "mor.zoom": "abc" }, 100],
    [{ "mor.zoom": "" }, 100],
  ])("starts from %j at %d with saved true", (entries, percent) => {
    const { zoom } = setup(entries);
    expect(zoom.store.getState()).toEqual({ percent, saved: true });
  });

  it("starts at 100 when storage can't be read", () => {
    const storage = new FakeStorage({ "mor.zoom": "150" });
    storage.failReads = true;
    const zoom = createZoom({ storage: () => storage, setZoom: () => {} });
    expect(zoom.store.getState().percent).toBe(100);
  });

  it.each<[unknown, number, string | undefined, number]>([
    [150, 150, "150", 1.5],
    ["135", 140, "140", 1.4],
    [100, 100, undefined, 1],
    ["abc", 100, undefined, 1],
    [999, 200, "200", 2],
    [0, 50, "50", 0.5],
  ])("setZoomPercent(%j) gives %d, stores %j and applies %d", (value, percent, stored, factor) => {
    const { zoom, storage, factors } = setup({ "mor.zoom": "120" });
    expect(zoom.setZoomPercent(value)).toBe(percent);
    expect(storage.map.get("mor.zoom")).toBe(stored);
    expect(factors).toEqual([factor]);
    expect(zoom.store.getState()).toEqual({ percent, saved: true });
  });

  it("saved is false when storage throws, and the zoom still applies", () => {
    const { zoom, storage, factors } = setup();
    storage.failWrites = true;
    expect(zoom.setZoomPercent(130)).toBe(130);
    expect(zoom.store.getState()).toEqual({ percent: 130, saved: false });
    expect(factors).toEqual([1.3]);
    storage.failWrites = false;
    zoom.setZoomPercent(100);
    expect(zoom.store.getState().saved).toBe(true);
  });

  it("ignores a zoom factor the web view refuses", async () => {
    const throwing = setup({}, () => {
      throw new Error("no");
    });
    expect(throwing.zoom.setZoomPercent(110)).toBe(110);
    const rejecting = setup({}, () => Promise.reject(new Error("no")));
    expect(rejecting.zoom.setZoomPercent(110)).toBe(110);
    await Promise.resolve();
  });

  it.each<[string, number, "in" | "out" | "reset" | undefined, number]>([
    ["in", 100, "in", 110],
    ["in at the top", 200, "in", 200],
    ["out", 100, "out", 90],
    ["out at the bottom", 50, "out", 50],
    ["reset", 170, "reset", 100],
    ["anything else resets", 170, undefined, 100],
  ])("runZoomAction %s", (_name, start, action, end) => {
    const { zoom } = setup({ "mor.zoom": String(start) });
    expect(zoom.runZoomAction(action)).toBe(end);
    expect(zoom.store.getState().percent).toBe(end);
  });

  it("zooming in at 200 stores 200 again", () => {
    const { zoom, storage } = setup({ "mor.zoom": "200" });
    storage.map.delete("mor.zoom");
    zoom.zoomIn();
    expect(storage.map.get("mor.zoom")).toBe("200");
    expect(zoom.store.getState().percent).toBe(200);
  });

  it("removes the key when set back to 100", () => {
    const { zoom, storage } = setup({ "mor.zoom": "90" });
    zoom.zoomIn();
    expect(storage.map.has("mor.zoom")).toBe(false);
  });

  it.each<[Record<string, string>, number[]]>([
    [{}, []],
    [{ "mor.zoom": "100" }, []],
    [{ "mor.zoom": "160" }, [1.6]],
  ])("reapplyZoom with %j applies %j", (entries, factors) => {
    const s = setup(entries);
    s.zoom.reapplyZoom();
    expect(s.factors).toEqual(factors);
  });
});

describe("zoomActionForKey", () => {
  const key = (k: string, code: string, mods: Partial<ZoomKeyEvent> = {}): ZoomKeyEvent => ({
    key: k,
    code,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });
  it.each<[string, ZoomKeyEvent, string | undefined]>([
    ["Ctrl+=", key("=", "Equal", { ctrlKey: true }), "in"],
    ["Ctrl+Shift+=", key("+", "Equal", { ctrlKey: true, shiftKey: true }), "in"],
    ["Meta+=", key("=", "Equal", { metaKey: true }), "in"],
    ["Ctrl+NumpadAdd", key("+", "NumpadAdd", { ctrlKey: true }), "in"],
    ["Ctrl+-", key("-", "Minus", { ctrlKey: true }), "out"],
    ["Ctrl+NumpadSubtract", key("-", "NumpadSubtract", { ctrlKey: true }), "out"],
    ["Ctrl+Shift+-", key("_", "Minus", { ctrlKey: true, shiftKey: true }), undefined],
    ["Ctrl+Alt+=", key("=", "Equal", { ctrlKey: true, altKey: true }), undefined],
    ["Ctrl+0", key("0", "Digit0", { ctrlKey: true }), "reset"],
    ["Ctrl+Numpad0", key("Insert", "Numpad0", { ctrlKey: true }), "reset"],
    ["Ctrl+Shift+0", key(")", "Digit0", { ctrlKey: true, shiftKey: true }), undefined],
    ["= alone", key("=", "Equal"), undefined],
    ["Ctrl+a", key("a", "KeyA", { ctrlKey: true }), undefined],
  ])("%s gives %j", (_name, event, action) => {
    expect(zoomActionForKey(event)).toBe(action);
  });
});
