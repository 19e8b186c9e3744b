import { describe, expect, it } from "vitest";
import { comfortablyVisible, scrollToShow } from "./scrollMargins";

const box = { top: 100, bottom: 500 };

describe("keeping the focused row in view", () => {
  it.each([
    ["a row well inside stays", { top: 200, bottom: 230 }, true, 0],
    ["a row under the top margin goes to the margin line", { top: 110, bottom: 135 }, false, -30],
    ["a row past the bottom margin has its bottom brought to that line", { top: 470, bottom: 520 }, true, 36],
    ["a row taller than the box goes to the top margin", { top: 150, bottom: 600 }, true, 10],
    ["a row above the box comes down to the top margin", { top: 20, bottom: 60 }, false, -120],
  ])("%s", (_name, row, comfortable, by) => {
    expect(comfortablyVisible(row, box)).toBe(comfortable);
    expect(scrollToShow(row, box)).toBe(by);
  });
});
