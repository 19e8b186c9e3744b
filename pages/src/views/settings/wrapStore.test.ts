import { describe, expect, it } from "vitest";
import { FakeRoot, FakeStorage } from "../../frame/appearance/fakes";
import { createWrapStore, kWrapKey } from "./wrapStore";

describe("wrapStore", () => {
  it.each<[string, Record<string, string>, boolean, string]>([
    ["nothing stored", {}, true, "on"],
    ["stored off", { [kWrapKey]: "off" }, false, "off"],
    ["anything else", { [kWrapKey]: "maybe" }, true, "on"],
  ])("reads %s and mirrors it at once", (_, entries, wrap, attr) => {
    const root = new FakeRoot();
    const store = createWrapStore(() => new FakeStorage(entries), () => root);
    expect(store.getState().wrap).toBe(wrap);
    expect(root.attrs.get("data-wrap")).toBe(attr);
  });

  it("stores on and off and keeps the choice when the save fails", () => {
    const storage = new FakeStorage();
    const root = new FakeRoot();
    const store = createWrapStore(() => storage, () => root);
    store.getState().setWrap(false);
    expect(storage.map.get(kWrapKey)).toBe("off");
    storage.failWrites = true;
    store.getState().setWrap(true);
    expect(store.getState().wrap).toBe(true);
    expect(root.attrs.get("data-wrap")).toBe("on");
    expect(storage.map.get(kWrapKey)).toBe("off");
  });
});
