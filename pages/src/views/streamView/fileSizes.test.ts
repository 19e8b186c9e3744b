import { describe, expect, it } from "vitest";
import { fileLine, showsAsThumbnail, sizeText, thumbBoxSize } from "./fileSizes";

describe("file rows", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [5_500_000, "5.2 MB"],
  ])("writes %i bytes as %s", (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it("joins the stored size and the file size, leaving out what is missing", () => {
    expect(fileLine({ width: 800, height: 600, size: 2048 })).toBe("800×600 · 2 KB");
    expect(fileLine({ size: 10 })).toBe("10 B");
    expect(fileLine({})).toBe("");
  });

  it("fits a thumbnail into 360 × 260 without enlarging it", () => {
    expect(thumbBoxSize(640, 480)).toEqual({ width: 347, height: 260 });
    expect(thumbBoxSize(100, 50)).toEqual({ width: 100, height: 50 });
    expect(thumbBoxSize(null, null)).toEqual({ width: 320, height: 200 });
  });

  it("shows images as thumbnails, except SVG", () => {
    expect(showsAsThumbnail("image/png")).toBe(true);
    expect(showsAsThumbnail("image/svg+xml")).toBe(false);
    expect(showsAsThumbnail("application/pdf")).toBe(false);
  });
});
