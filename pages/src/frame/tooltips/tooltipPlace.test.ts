import { describe, expect, it } from "vitest";
import { tooltipPlace } from "./tooltipPlace";

const viewport = { width: 1200, height: 800 };
const size = { width: 120, height: 30 };

describe("tooltipPlace", () => {
  it.each([
    ["centred under its element", { left: 500, top: 100, width: 40, height: 20 }, { left: 460, top: 126 }],
    ["above it at the window's foot", { left: 500, top: 760, width: 40, height: 20 }, { left: 460, top: 724 }],
    ["kept inside the left edge", { left: 0, top: 100, width: 20, height: 20 }, { left: 8, top: 126 }],
    ["kept inside the right edge", { left: 1180, top: 100, width: 20, height: 20 }, { left: 1072, top: 126 }],
  ])("%s", (_case, anchor, place) => {
    expect(tooltipPlace(anchor, size, viewport)).toEqual(place);
  });
});
