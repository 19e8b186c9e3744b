import { describe, expect, it } from "vitest";
import { createAppearanceSettings } from "./appearanceSettings";
import { FakeRoot, FakeStorage } from "./fakes";
import { createAppearance } from "./theme";

function setup(entries: Record<string, string>) {
  const storage = new FakeStorage(entries);
  const root = new FakeRoot();
  const appearance = createAppearance({
    storage: () => storage,
    root: () => root,
    matchMedia: () => false,
    supportsCss: () => true,
  });
  return { storage, root, store: createAppearanceSettings(appearance) };
}

describe("appearance settings store", () => {
  it("starts from the stored theme and font", () => {
    const { store } = setup({ "mor.theme": "glass", "mor.font": "hand" });
    expect(store.getState()).toMatchObject({ theme: "glass", font: "hand" });
  });

  it("setting either stores, applies and updates the store", () => {
    const { store, storage, root } = setup({ "mor.theme": "paper-dark" });
    store.getState().setTheme("glass");
    store.getState().setFont("hand-all");
    expect(store.getState()).toMatchObject({ theme: "glass", font: "hand-all" });
    expect(storage.map.get("mor.theme")).toBe("glass");
    expect(storage.map.get("mor.font")).toBe("hand-all");
    expect(root.attrs.get("data-theme")).toBe("glass");
    expect(root.attrs.get("data-font")).toBe("hand-all");
  });

  it("refresh picks up changes from the other window", () => {
    const { store, storage } = setup({ "mor.theme": "paper-dark" });
    storage.map.set("mor.theme", "glass-dark");
    store.getState().refresh();
    expect(store.getState().theme).toBe("glass-dark");
  });
});
