import { describe, expect, it } from "vitest";
import { defaultShortcuts } from "./appShortcuts";
import { actionForKey, registerShortcutHandler, shortcutHandlerOf } from "./shortcutDispatch";

const key = (k: string, code: string, mods: Partial<KeyboardEvent> = {}) =>
  ({ key: k, code, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods }) as KeyboardEvent;

describe("actionForKey", () => {
  it.each<[string, KeyboardEvent, string | undefined]>([
    ["Alt+R", key("r", "KeyR", { altKey: true }), "readerToggle"],
    ["Cmd+ArrowRight counts as Ctrl", key("ArrowRight", "ArrowRight", { metaKey: true }), "nextPanel"],
    ["Space", key(" ", "Space"), "toggleBranch"],
    ["an unbound key", key("q", "KeyQ"), undefined],
    ["a lone modifier", key("Alt", "AltLeft", { altKey: true }), undefined],
  ])("%s", (_, e, id) => expect(actionForKey(e, defaultShortcuts)).toBe(id));

  it("follows changed bindings", () => {
    expect(actionForKey(key("n", "KeyN"), { ...defaultShortcuts, addBelow: "N" })).toBe("addBelow");
  });
});

describe("registerShortcutHandler", () => {
  it("removes a handler only while it is still the panel's", () => {
    const first = () => true;
    const second = () => true;
    const removeFirst = registerShortcutHandler("p1", first);
    const removeSecond = registerShortcutHandler("p1", second);
    removeFirst();
    expect(shortcutHandlerOf("p1")).toBe(second);
    removeSecond();
    expect(shortcutHandlerOf("p1")).toBeUndefined();
  });
});
