import { describe, expect, it } from "vitest";
import { globalKeyTextOf, keyPartOf, keyParts, keyTextOf, shownKeyCaps, type KeyPress } from "./keyText";

function press(key: string, code: string, mods: string = ""): KeyPress {
  return {
    key,
    code,
    ctrlKey: mods.includes("c"),
    altKey: mods.includes("a"),
    shiftKey: mods.includes("s"),
    metaKey: mods.includes("m"),
  };
}

describe("keyTextOf", () => {
  it.each<[string, KeyPress, string | undefined]>([
    ["a letter by its physical key", press("a", "KeyA"), "A"],
    ["a letter on another layout", press("q", "KeyA", "c"), "Ctrl+A"],
    ["a shifted digit", press("!", "Digit1", "s"), "Shift+1"],
    ["the space bar", press(" ", "Space"), "Space"],
    ["an arrow with Ctrl", press("ArrowLeft", "ArrowLeft", "c"), "Ctrl+ArrowLeft"],
    ["Meta counts as Ctrl", press("ArrowRight", "ArrowRight", "m"), "Ctrl+ArrowRight"],
    ["modifier order", press("R", "KeyR", "sac"), "Ctrl+Alt+Shift+R"],
    ["a function key", press("F7", "F7"), "F7"],
    ["Escape", press("Escape", "Escape"), "Escape"],
    ["Shift+Tab", press("Tab", "Tab", "s"), "Shift+Tab"],
    ["a one-character key in upper case", press("é", "Quote"), "É"],
    ["a comma with Ctrl", press(",", "Comma", "c"), "Ctrl+,"],
    ["plus with Ctrl and Shift", press("+", "Equal", "cs"), "Ctrl+Shift++"],
    ["a lone Control", press("Control", "ControlLeft", "c"), undefined],
    ["a lone AltGraph", press("AltGraph", "AltRight"), undefined],
    ["a lone OS key", press("OS", "MetaLeft"), undefined],
    ["an unnamed key", press("CapsLock", "CapsLock"), undefined],
  ])("%s", (_, e, text) => expect(keyTextOf(e)).toBe(text));
});

describe("globalKeyTextOf", () => {
  it.each<[string, KeyPress, string | undefined]>([
    ["a bare letter", press("k", "KeyK"), undefined],
    ["Control, Shift and K", press("K", "KeyK", "cs"), "Ctrl+Shift+K"],
    ["the Windows key with Alt and S", press("s", "KeyS", "am"), "Alt+Super+S"],
    ["all four modifiers in order", press("1", "Digit1", "msac"), "Ctrl+Alt+Shift+Super+1"],
    ["a function key", press("F10", "F10", "a"), "Alt+F10"],
    ["the space bar", press(" ", "Space", "cs"), "Ctrl+Shift+Space"],
    ["punctuation by its code", press("/", "Slash", "c"), "Ctrl+Slash"],
    ["the backquote", press("`", "Backquote", "c"), "Ctrl+Backquote"],
    ["Enter", press("Enter", "Enter", "c"), "Ctrl+Enter"],
    ["a lone modifier", press("Shift", "ShiftLeft", "s"), undefined],
    ["an arrow key is not offered", press("ArrowUp", "ArrowUp", "c"), undefined],
    ["a numpad key is not offered", press("1", "Numpad1", "c"), undefined],
  ])("%s", (_, e, text) => expect(globalKeyTextOf(e)).toBe(text));
});

describe("key parts", () => {
  it.each<[string, string[], string]>([
    ["Ctrl+K", ["Ctrl", "K"], "K"],
    ["ArrowUp", ["ArrowUp"], "ArrowUp"],
    ["Ctrl++", ["Ctrl", "+"], "+"],
    ["Ctrl+Shift++", ["Ctrl", "Shift", "+"], "+"],
    ["+", ["+"], "+"],
    ["", [], ""],
  ])("%j", (text, parts, key) => {
    expect(keyParts(text)).toEqual(parts);
    expect(keyPartOf(text)).toBe(key);
  });

  it("draws arrows as arrows and Escape as Esc", () => {
    expect(shownKeyCaps("Ctrl+ArrowLeft")).toEqual(["Ctrl", "←"]);
    expect(shownKeyCaps("Shift+Escape")).toEqual(["Shift", "Esc"]);
    expect(shownKeyCaps("ArrowDown")).toEqual(["↓"]);
  });
});
