import { describe, expect, it } from "vitest";
import { FakeRoot, FakeStorage } from "./fakes";
import { createTextSize } from "./textSize";

function setup(entries: Record<string, string> = {}) {
  const storage = new FakeStorage(entries);
  const root = new FakeRoot();
  const textSize = createTextSize({ storage: () => storage, root: () => root });
  return { storage, root, textSize };
}

describe("text size store", () => {
  it.each<[Record<string, string>, number, string]>([
    [{}, 100, "1"],
    [{ "mor.font-size": "112" }, 110, "1.1"],
    [{ "mor.font-size": "115" }, 115, "1.15"],
    [{ "mor.font-size": "85" }, 85, "0.85"],
    [{ "mor.font-size": "500" }, 130, "1.3"],
    [{ "mor.font-size": "nope" }, 100, "1"],
  ])("starts from %j at %d and applies --mor-fs %s", (entries, percent, factor) => {
    const { textSize, root } = setup(entries);
    expect(textSize.store.getState()).toEqual({ percent, saved: true });
    textSize.applyTextSize();
    expect(root.props.get("--mor-fs")).toBe(factor);
  });

  it.each<[unknown, number, string | undefined, string]>([
    [112, 110, "110", "1.1"],
    ["125", 125, "125", "1.25"],
    [60, 80, "80", "0.8"],
    [100, 100, undefined, "1"],
    [Number.NaN, 100, undefined, "1"],
  ])("setTextSize(%j) gives %d, stores %j, --mor-fs %s", (value, percent, stored, factor) => {
    const { textSize, storage, root } = setup({ "mor.font-size": "90" });
    expect(textSize.setTextSize(value)).toBe(percent);
    expect(storage.map.get("mor.font-size")).toBe(stored);
    expect(root.props.get("--mor-fs")).toBe(factor);
    expect(textSize.store.getState()).toEqual({ percent, saved: true });
  });

  it("resetTextSize removes the key", () => {
    const { textSize, storage } = setup({ "mor.font-size": "120" });
    expect(textSize.resetTextSize()).toBe(100);
    expect(storage.map.has("mor.font-size")).toBe(false);
  });

  it("saved is false when storage throws", () => {
    const { textSize, storage, root } = setup();
    storage.failWrites = true;
    textSize.setTextSize(120);
    expect(textSize.store.getState()).toEqual({ percent: 120, saved: false });
    expect(root.props.get("--mor-fs")).toBe("1.2");
  });

  it("never touches the web view zoom", () => {
    const { textSize, storage } = setup();
    textSize.setTextSize(120);
    expect(storage.map.has("mor.zoom")).toBe(false);
  });
});
