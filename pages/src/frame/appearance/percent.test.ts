import { describe, expect, it } from "vitest";
import { normalizePercent } from "./percent";
import { kZoomRange } from "./zoom";
import { kTextSizeRange } from "./textSize";

describe("normalizePercent for zoom", () => {
  it.each<[unknown, number]>([
    ["135", 140],
    ["1000", 200],
    ["30", 50],
    ["abc", 100],
    ["", 100],
    ["   ", 100],
    [null, 100],
    [undefined, 100],
    [Number.NaN, 100],
    [Number.POSITIVE_INFINITY, 100],
    [125, 130],
    [124.9, 120],
    [" 70 ", 70],
    [200, 200],
    [210, 200],
    [-10, 50],
    [true, 100],
  ])("%j gives %d", (value, expected) => {
    expect(normalizePercent(value, kZoomRange)).toBe(expected);
  });
});

describe("normalizePercent for text size", () => {
  it.each<[unknown, number]>([
    ["112", 110],
    ["112.5", 115],
    [107, 105],
    [79, 80],
    [131, 130],
    ["x", 100],
    [Number.NaN, 100],
  ])("%j gives %d", (value, expected) => {
    expect(normalizePercent(value, kTextSizeRange)).toBe(expected);
  });
});
