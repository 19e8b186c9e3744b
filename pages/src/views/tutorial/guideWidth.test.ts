import { describe, expect, it } from "vitest";
import { FakeStorage } from "../../frame/appearance/fakes";
import { clampGuideWidth, guideKeyWidth, kGuideWidthKey, readGuideWidth } from "./guideWidth";

describe("clampGuideWidth", () => {
  it.each([
    [600, 1200, true, 544],
    [200, 1200, true, 260],
    [320, 1200, true, 320],
    [600, 1200, false, 560],
    [NaN, 1200, true, 320],
    [Infinity, 1200, true, 320],
    [400, 700, true, 260],
    [333.6, 1600, false, 334],
  ])("wanted %d in a window of %d (sidebar %s) shows %d", (wanted, windowWidth, sidebar, shown) => {
    expect(clampGuideWidth(wanted, windowWidth, sidebar)).toBe(shown);
  });
});

describe("the guide's remembered width", () => {
  it.each([
    [undefined, 320],
    ["", 320],
    ["wide", 320],
    ["0", 320],
    ["-40", 320],
    ["412", 412],
  ])("reads %j as %d", (text, width) => {
    const storage = new FakeStorage(text === undefined ? {} : { [kGuideWidthKey]: text });
    expect(readGuideWidth(() => storage)).toBe(width);
  });

  it("reads 320 when storage refuses", () => {
    const storage = new FakeStorage({ [kGuideWidthKey]: "400" });
    storage.failReads = true;
    expect(readGuideWidth(() => storage)).toBe(320);
  });

  it.each([
    ["ArrowLeft", 336],
    ["ArrowRight", 304],
    ["Home", 260],
    ["End", 560],
    ["Enter", 320],
    ["a", null],
  ])("%s from 320 asks for %j", (key, width) => {
    expect(guideKeyWidth(key, 320)).toBe(width);
  });
});
