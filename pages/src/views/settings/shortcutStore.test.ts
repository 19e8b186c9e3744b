import { describe, expect, it } from "vitest";
import { FakeStorage } from "../../frame/appearance/fakes";
import { defaultShortcuts } from "./appShortcuts";
import { createShortcutStore, effectiveShortcuts, kShortcutsKey } from "./shortcutStore";

function storeOver(entries: Record<string, string> = {}) {
  const storage = new FakeStorage(entries);
  return { storage, store: createShortcutStore(() => storage) };
}

describe("loading", () => {
  it.each<[string, string | undefined, object]>([
    ["nothing stored", undefined, {}],
    ["unreadable JSON", "{nope", {}],
    ["a stored clash loses the first in table order", JSON.stringify({ prevType: "Q", addBelow: "Q" }), { addBelow: "Q" }],
    ["a stored default is dropped", JSON.stringify({ addBelow: "A", deleteThought: "X" }), { deleteThought: "X" }],
  ])("%s", (_, stored, changed) => {
    const { store } = storeOver(stored === undefined ? {} : { [kShortcutsKey]: stored });
    expect(store.getState().changed).toEqual(changed);
    expect(store.getState().saved).toBe(true);
  });

  it("gives no changes when storage can't be read", () => {
    const storage = new FakeStorage({ [kShortcutsKey]: JSON.stringify({ addBelow: "N" }) });
    storage.failReads = true;
    expect(createShortcutStore(() => storage).getState().changed).toEqual({});
  });
});

describe("setting", () => {
  it("stores only what differs and removes the key when nothing does", () => {
    const { storage, store } = storeOver();
    expect(store.getState().setShortcut("addBelow", "N")).toBeUndefined();
    expect(JSON.parse(storage.map.get(kShortcutsKey)!)).toEqual({ addBelow: "N" });
    expect(effectiveShortcuts(store).addBelow).toBe("N");

    expect(store.getState().setShortcut("addBelow", "A")).toBeUndefined();
    expect(store.getState().changed).toEqual({});
    expect(storage.map.has(kShortcutsKey)).toBe(false);
  });

  it("changes nothing on a refusal", () => {
    const { storage, store } = storeOver();
    expect(store.getState().setShortcut("addBelow", "Ctrl+K")).toBe("That is already used for switching context.");
    expect(store.getState().changed).toEqual({});
    expect(storage.map.size).toBe(0);
  });

  it("refuses a reset onto a default another shortcut holds now", () => {
    const { store } = storeOver();
    store.getState().setShortcut("addBelow", "N");
    store.getState().setShortcut("deleteThought", "A");
    expect(store.getState().resetShortcut("addBelow")).toBe("Already used for “Delete the thought”. Change that one first.");
    expect(effectiveShortcuts(store).addBelow).toBe("N");
  });

  it("keeps a change in memory when the save fails", () => {
    const { storage, store } = storeOver();
    storage.failWrites = true;
    expect(store.getState().setShortcut("addBelow", "N")).toBeUndefined();
    expect(store.getState().saved).toBe(false);
    expect(effectiveShortcuts(store).addBelow).toBe("N");
    storage.failWrites = false;
    store.getState().restoreDefaults();
    expect(store.getState()).toMatchObject({ changed: {}, saved: true });
    expect(effectiveShortcuts(store)).toEqual(defaultShortcuts);
  });
});
