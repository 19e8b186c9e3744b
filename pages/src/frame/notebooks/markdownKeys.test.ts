import { describe, expect, it } from "vitest";
import {
  continueListOnEnter,
  editForKey,
  indentListLines,
  toggleEmphasis,
  toggleTasks,
  type TextEdit,
} from "./markdownKeys";

// A text with the selection written into it: "|" marks a caret, "«" and "»" a selection.
function parse(marked: string): { value: string; start: number; end: number } {
  const caret = marked.indexOf("|");
  if (caret >= 0) return { value: marked.replace("|", ""), start: caret, end: caret };
  const start = marked.indexOf("«");
  const end = marked.indexOf("»") - 1;
  return { value: marked.replace("«", "").replace("»", ""), start, end };
}

function apply(value: string, edit: TextEdit | null): string | null {
  if (!edit) return null;
  const text = value.slice(0, edit.from) + edit.insert + value.slice(edit.to);
  if (edit.selStart === edit.selEnd) return text.slice(0, edit.selStart) + "|" + text.slice(edit.selStart);
  return text.slice(0, edit.selStart) + "«" + text.slice(edit.selStart, edit.selEnd) + "»" + text.slice(edit.selEnd);
}

type Helper = (value: string, start: number, end: number) => TextEdit | null;
const run = (helper: Helper, marked: string) => {
  const { value, start, end } = parse(marked);
  return apply(value, helper(value, start, end));
};

describe("Enter continues lists and quotes", () => {
  it.each([
    ["- [x] done|", "- [x] done\n- [ ] |"],
    ["3) item|", "3) item\n4) |"],
    ["9. nine|", "9. nine\n10. |"],
    ["  * deep|", "  * deep\n  * |"],
    ["- spl|it", "- spl\n- |it"],
    ["    - |", "  - |"],
    ["- |", "|"],
    ["first\n- |\nafter", "first\n|\nafter"],
    ["> said|", "> said\n> |"],
    [">>said|", ">>said\n>> |"],
    ["> |", "|"],
    ["plain|", null],
    ["-| item", null],
    ["```\n- item|", null],
    ["```\ncode\n```\n- item|", "```\ncode\n```\n- item\n- |"],
    ["~~~\n```\n- item|", null],
  ])("%j becomes %j", (before, after) => {
    expect(run(continueListOnEnter, before)).toBe(after);
  });

  it("keeps its usual meaning with a selection", () => {
    expect(run(continueListOnEnter, "- «it»em")).toBeNull();
  });
});

describe("Ctrl+Enter toggles task boxes", () => {
  it.each([
    ["«- [x] a\n- [ ] b\n- [x] c»", "«- [x] a\n- [x] b\n- [x] c»"],
    ["«- [x] a\n- [x] b\n- [x] c»", "«- [ ] a\n- [ ] b\n- [ ] c»"],
    ["x|", "- [ ] x|"],
    ["|x", "- [ ] |x"],
    ["  - item|", "  - [ ] item|"],
    ["|", "- [ ] |"],
    ["«one\n\ntwo»", "- [ ] «one\n\n- [ ] two»"],
    ["«one\n»two", "- [ ] «one\n»two"],
    ["```\nx|", null],
  ])("%j becomes %j", (before, after) => {
    expect(run(toggleTasks, before)).toBe(after);
  });
});

describe("Tab indents list lines", () => {
  const indent: Helper = (v, s, e) => indentListLines(v, s, e, false);
  const outdent: Helper = (v, s, e) => indentListLines(v, s, e, true);

  it.each([
    [indent, "- a|", "  - a|"],
    [indent, "10. a|", "    10. a|"],
    [indent, "«- a\npara\n- b»", "  «- a\npara\n  - b»"],
    [indent, "a paragraph|", null],
    [outdent, " - a|", "- a|"],
    [outdent, "    - a|", "  - a|"],
    [indent, "```\ncode|", "```\n  code|"],
    [outdent, "```\n   code|", "```\n code|"],
  ])("%# %j becomes %j", (helper, before, after) => {
    expect(run(helper, before)).toBe(after);
  });
});

describe("Ctrl+B and Ctrl+I wrap emphasis", () => {
  const bold: Helper = (v, s, e) => toggleEmphasis(v, s, e, "**");
  const italic: Helper = (v, s, e) => toggleEmphasis(v, s, e, "_");

  it.each([
    [bold, "a «word» b", "a **«word»** b"],
    [bold, "a **«word»** b", "a «word» b"],
    [bold, "a «**word**» b", "a «word» b"],
    [bold, "a « word » b", "a  **«word»**  b"],
    [bold, "a | b", "a **|** b"],
    [bold, "a «   » b", null],
    [italic, "«word»", "_«word»_"],
  ])("%# %j becomes %j", (helper, before, after) => {
    expect(run(helper, before)).toBe(after);
  });
});

describe("which key runs which helper", () => {
  const key = (k: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "shiftKey" | "altKey", boolean>> = {}) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });

  it.each([
    [key("b", { ctrlKey: true }), "«w»", "**«w»**"],
    [key("B", { metaKey: true }), "«w»", "**«w»**"],
    [key("b", { ctrlKey: true, shiftKey: true }), "«w»", null],
    [key("i", { ctrlKey: true }), "«w»", "_«w»_"],
    [key("i", { ctrlKey: true, altKey: true }), "«w»", null],
    [key("Enter", { ctrlKey: true }), "w|", "- [ ] w|"],
    [key("Enter"), "- w|", "- w\n- |"],
    [key("Enter", { shiftKey: true }), "- w|", null],
    [key("Tab"), "- w|", "  - w|"],
    [key("Tab", { shiftKey: true }), "  - w|", "- w|"],
    [key("Tab", { ctrlKey: true }), "- w|", null],
    [key("b"), "«w»", null],
  ])("%j on %j", (k, before, after) => {
    const { value, start, end } = parse(before);
    expect(apply(value, editForKey(k, value, start, end))).toBe(after);
  });
});
