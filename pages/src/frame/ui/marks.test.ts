import { describe, expect, it } from "vitest";
import { applyMarkTyping, backspaceRemovesMark, detectMark, kMarkHint, splitMarkPrefix, type MarkedText } from "./marks";

describe("detectMark", () => {
  it.each([
    { prev: "?", next: "? ", out: { mark: "question", text: "" } },
    { prev: "[]", next: "[] ", out: { mark: "action", text: "" } },
    { prev: "[ ]", next: "[ ] ", out: { mark: "action", text: "" } },
    { prev: ";", next: "; ", out: { mark: "insight", text: "" } },
    { prev: ":", next: ": ", out: { mark: "fact", text: "" } },
    { prev: "?word", next: "? word", out: { mark: "question", text: "word" } },
    { prev: "", next: "? word", out: null },
    { prev: "? ", next: "? a", out: null },
    { prev: "?", next: "?", out: null },
    { prev: "x", next: "xy", out: null },
  ])("$prev -> $next", ({ prev, next, out }) => expect(detectMark(prev, next)).toEqual(out));
});

function typeChars(chars: string, start: MarkedText = { text: "", mark: null }): MarkedText {
  let draft = start;
  for (const c of chars) draft = applyMarkTyping(draft, draft.text + c);
  return draft;
}

describe("applyMarkTyping", () => {
  it.each([
    { name: "? then space", typed: "? ", out: { text: "", mark: "question" } },
    { name: "bracket, space, bracket, space, two words", typed: "[ ] buy milk", out: { text: "buy milk", mark: "action" } },
    { name: "mark already set", typed: "; ", start: { text: "", mark: "fact" as const }, out: { text: "; ", mark: "fact" } },
  ])("$name", ({ typed, start, out }) => expect(typeChars(typed, start)).toEqual(out));

  it("a paste sets no mark", () => {
    expect(applyMarkTyping({ text: "", mark: null }, "? word")).toEqual({ text: "? word", mark: null });
  });

  it("the hint reads as shown", () => {
    expect(kMarkHint).toBe("start with ? for a question, [] for an action, ; for an insight, : for a fact");
  });
});

describe("backspaceRemovesMark", () => {
  it.each([
    { key: "Backspace", start: 0, end: 0, mark: "question" as const, out: true },
    { key: "Backspace", start: 0, end: 2, mark: "question" as const, out: false },
    { key: "Backspace", start: 1, end: 1, mark: "question" as const, out: false },
    { key: "Backspace", start: 0, end: 0, mark: null, out: false },
    { key: "Delete", start: 0, end: 0, mark: "fact" as const, out: false },
  ])("$key at $start..$end with $mark", ({ key, start, end, mark, out }) =>
    expect(backspaceRemovesMark(key, { selectionStart: start, selectionEnd: end }, mark)).toBe(out),
  );
});

describe("splitMarkPrefix", () => {
  it.each([
    { stored: "[] Order cedar boards", out: { mark: "action", text: "Order cedar boards" } },
    { stored: "[ ] Order cedar boards", out: { mark: "action", text: "Order cedar boards" } },
    { stored: "? Which stain lasts", out: { mark: "question", text: "Which stain lasts" } },
    { stored: "; Shade matters more than wood", out: { mark: "insight", text: "Shade matters more than wood" } },
    { stored: ": Door is 80 cm", out: { mark: "fact", text: "Door is 80 cm" } },
    { stored: "[]Order", out: { mark: null, text: "[]Order" } },
    { stored: "Buy [] hinges", out: { mark: null, text: "Buy [] hinges" } },
    { stored: " [] Order", out: { mark: null, text: " [] Order" } },
    { stored: "[x] Order", out: { mark: null, text: "[x] Order" } },
    { stored: "", out: { mark: null, text: "" } },
  ])("'$stored'", ({ stored, out }) => expect(splitMarkPrefix(stored)).toEqual(out));
});
