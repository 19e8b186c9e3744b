import { describe, expect, it } from "vitest";
import { acceleratorCaps, acceleratorLabel, defaultGlobalShortcuts, keyCaps, keyLabel } from "./platform";

describe("defaultGlobalShortcuts", () => {
  it.each([
    { mac: true, out: { capture: "Cmd+Shift+Space", switch: "Cmd+Shift+J" } },
    { mac: false, out: { capture: "Ctrl+Shift+Space", switch: "Ctrl+Shift+J" } },
  ])("mac $mac", ({ mac, out }) => expect(defaultGlobalShortcuts(mac)).toEqual(out));
});

describe("key labels", () => {
  it.each([
    { combo: "Ctrl+Shift+K", mac: true, caps: ["⌘", "⇧", "K"], label: "⌘⇧K" },
    { combo: "Ctrl+Shift+K", mac: false, caps: ["Ctrl", "Shift", "K"], label: "Ctrl+Shift+K" },
    { combo: "Alt+Enter", mac: true, caps: ["⌥", "Enter"], label: "⌥Enter" },
    { combo: "Cmd+K", mac: true, caps: ["Cmd", "K"], label: "CmdK" },
  ])("$combo mac $mac", ({ combo, mac, caps, label }) => {
    expect(keyCaps(combo, mac)).toEqual(caps);
    expect(keyLabel(combo, mac)).toBe(label);
  });
});

describe("accelerator labels", () => {
  it.each([
    { acc: "Ctrl+Shift+Space", mac: true, label: "⌃⇧Space" },
    { acc: "Control+Option+A", mac: true, label: "⌃⌥A" },
    { acc: "CmdOrCtrl+Alt+X", mac: true, label: "⌘⌥X" },
    { acc: "Super+Meta+Command+CommandOrControl+Cmd", mac: true, label: "⌘⌘⌘⌘⌘" },
    { acc: "Ctrl+Shift+Space", mac: false, label: "Ctrl+Shift+Space" },
  ])("$acc mac $mac", ({ acc, mac, label }) => expect(acceleratorLabel(acc, mac)).toBe(label));

  it("gives the caps", () => expect(acceleratorCaps("Shift+J", true)).toEqual(["⇧", "J"]));
});
