import { describe, expect, it } from "vitest";
import { classNames, type ClassValue } from "./classNames";

describe("classNames", () => {
  it.each<[string, ClassValue[], string]>([
    ["joins", ["a", "b"], "a b"],
    ["drops falsy values", ["a", false, null, undefined, 0, "", "b"], "a b"],
    ["flattens lists", [["a", ["b", false]], "c"], "a b c"],
    ["keeps a number", ["a", 3], "a 3"],
    ["splits spaced texts", ["a  b", " c "], "a b c"],
    ["drops repeats of a plain class", ["a", "b", "a"], "b a"],
    ["later padding wins", ["p-2", "p-4"], "p-4"],
    ["p overrides an earlier px", ["px-2 p-4"], "p-4"],
    ["px after p stays", ["p-4", "px-2"], "p-4 px-2"],
    ["text colour and size don't clash", ["text-sm text-red-500"], "text-sm text-red-500"],
    ["later text colour wins", ["text-red-500", "text-accent"], "text-accent"],
    ["later size wins", ["text-sm", "text-xs"], "text-xs"],
    ["variants are separate", ["opacity-50", "hover:opacity-80", "opacity-100"], "hover:opacity-80 opacity-100"],
    ["same variant clashes", ["hover:bg-red-500", "hover:bg-blue-500"], "hover:bg-blue-500"],
    ["display", ["flex", "hidden"], "hidden"],
    ["font weight against family", ["font-medium font-mono font-bold"], "font-mono font-bold"],
    ["border width against colour", ["border border-red-500 border-2"], "border-red-500 border-2"],
    ["one side's width against colour", ["border-r border-border"], "border-r border-border"],
    ["later width of a side wins", ["border-t-2 border-b border-t-0"], "border-b border-t-0"],
    ["border overrides an earlier side", ["border-r-2 border"], "border"],
    ["border-x overrides an earlier right", ["border-r border-x-2"], "border-x-2"],
    ["a side after border stays", ["border-2 border-l-0"], "border-2 border-l-0"],
    ["border style against colour", ["border border-dashed border-border"], "border border-dashed border-border"],
    ["later border style wins", ["border-dashed border-solid"], "border-solid"],
    ["gap of one axis against the other", ["gap-x-3 gap-y-1"], "gap-x-3 gap-y-1"],
    ["gap overrides an earlier axis", ["gap-x-3 gap-2"], "gap-2"],
    ["an axis after gap stays", ["gap-2 gap-x-3"], "gap-2 gap-x-3"],
    ["later minimum width wins", ["min-w-0 min-w-full"], "min-w-full"],
    ["minimum width against width", ["w-8 min-w-0"], "w-8 min-w-0"],
    ["negative margin", ["mt-2", "-mt-1"], "-mt-1"],
    ["unknown classes are kept", ["mark-chip", "h-7", "h-8"], "mark-chip h-8"],
  ])("%s", (_name, values, text) => {
    expect(classNames(...values)).toBe(text);
  });
});
