import { describe, expect, it } from "vitest";
import { defaultShortcuts, takenKeys, type ShortcutId } from "./appShortcuts";
import { checkShortcut, keptChanges } from "./shortcutChecks";

const kSpaceRefusal =
  "A shortcut that works everywhere needs Ctrl or Alt (or a function key), so it can never be taken for something you type.";

describe("checkShortcut", () => {
  it.each<[ShortcutId, string | undefined, string | undefined]>([
    ["addBelow", undefined, "Press a key."],
    ["addBelow", "", "Press a key."],
    ["addBelow", "Escape", "Escape cannot be a shortcut: it is needed for moving around and editing."],
    ["addBelow", "Shift+Tab", "Shift+Tab cannot be a shortcut: it is needed for moving around and editing."],
    ["addBelow", "Ctrl+Backspace", "Backspace cannot be a shortcut: it is needed for moving around and editing."],
    ["addBelow", "Alt+Delete", "Delete cannot be a shortcut: it is needed for moving around and editing."],
    ["addBelow", "Ctrl+K", "That is already used for switching context."],
    ["nextPanel", "Ctrl+Shift++", "That is already used for zooming in."],
    ["addBelow", "F6", "That is already used for cycling the panels."],
    ["deleteThought", "Ctrl+Z", "That is already used for undoing."],
    ["undoDelete", "Ctrl+Z", undefined],
    ["readerToggle", "R", kSpaceRefusal],
    ["readerToggle", "Shift+R", kSpaceRefusal],
    ["prevPanel", "Space", kSpaceRefusal],
    ["readerToggle", "F7", undefined],
    ["readerToggle", "Ctrl+Shift+E", undefined],
    ["readerToggle", "Alt+E", undefined],
    ["addBelow", "E", undefined],
    ["nextThought", "ArrowUp", "Already used for “Previous thought”. Change that one first."],
    ["readerToggle", "Alt+R", undefined],
  ])("%s ← %j", (id, text, refusal) => expect(checkShortcut(id, text, defaultShortcuts)).toBe(refusal));

  it("knows all 34 taken key texts", () => expect(takenKeys.size).toBe(34));
});

describe("keptChanges", () => {
  it.each<[string, unknown, object]>([
    ["not an object", "Alt+Q", {}],
    ["a list", ["Alt+Q"], {}],
    ["null", null, {}],
    ["a value equal to its default", { addBelow: "A" }, {}],
    ["a value that is not a string", { addBelow: 5 }, {}],
    ["an unknown id", { somethingElse: "Q" }, {}],
    ["a taken key", { addBelow: "Ctrl+K" }, {}],
    ["a global shortcut without Ctrl or Alt", { readerToggle: "R" }, {}],
    ["a sound change", { addBelow: "N", readerToggle: "Alt+E" }, { readerToggle: "Alt+E", addBelow: "N" }],
    ["two changes on one key: the first in table order goes", { prevType: "Q", addBelow: "Q" }, { addBelow: "Q" }],
    ["a change onto another's default loses the change", { nextThought: "ArrowUp" }, {}],
    [
      "a change that frees a key for another",
      { prevThought: "K", nextThought: "ArrowUp" },
      { prevThought: "K", nextThought: "ArrowUp" },
    ],
  ])("%s", (_, stored, kept) => expect(keptChanges(stored, defaultShortcuts)).toEqual(kept));
});
