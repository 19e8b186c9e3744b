import { describe, expect, it } from "vitest";
import { dropSpotAt, pickDropZone, zoneRect } from "./dropZones";

const roomy = { left: 0, top: 0, width: 1000, height: 800, minWidth: 360, minHeight: 260 };
const panel = { minWidth: 360, minHeight: 260 };

describe("pickDropZone", () => {
  it.each([
    [0.1, 0.5, "left"],
    [0.9, 0.5, "right"],
    [0.5, 0.1, "top"],
    [0.5, 0.9, "bottom"],
    [0.5, 0.5, "center"],
    [0.28, 0.5, "center"],
    [0.279, 0.5, "left"],
    // ties go left, right, top, bottom
    [0.1, 0.1, "left"],
    [0.9, 0.9, "right"],
    [0.5, 0.72, "center"],
  ] as const)("at (%s, %s) picks %s", (x, y, zone) => {
    expect(pickDropZone(x, y, roomy, panel)).toBe(zone);
  });

  it("splits only when half the group fits both minimums", () => {
    const narrow = { ...roomy, width: 700 }; // half 350 < 360
    expect(pickDropZone(0.05, 0.5, narrow, panel)).toBe("center");
    expect(pickDropZone(0.05, 0.5, { ...roomy, width: 720 }, panel)).toBe("left");
    expect(pickDropZone(0.05, 0.5, { ...roomy, minWidth: 600 }, panel)).toBe("center");
    expect(pickDropZone(0.5, 0.95, { ...roomy, height: 500 }, panel)).toBe("center");
    expect(pickDropZone(0.5, 0.95, roomy, { minWidth: 100, minHeight: 401 })).toBe("center");
  });
});

describe("zoneRect", () => {
  const rect = { left: 10, top: 20, width: 301, height: 201 };
  it.each([
    ["left", { left: 10, top: 20, width: 151, height: 201 }],
    ["right", { left: 161, top: 20, width: 150, height: 201 }],
    ["top", { left: 10, top: 20, width: 301, height: 101 }],
    ["bottom", { left: 10, top: 121, width: 301, height: 100 }],
    ["center", rect],
  ] as const)("%s", (zone, expected) => {
    expect(zoneRect(rect, zone)).toEqual(expected);
  });
});

describe("dropSpotAt", () => {
  const groups = [
    { id: "hidden", visible: false, rect: { left: 0, top: 0, width: 500, height: 800 }, minWidth: 100, minHeight: 100 },
    { id: "flat", visible: true, rect: { left: 0, top: 0, width: 0, height: 800 }, minWidth: 100, minHeight: 100 },
    { id: "a", visible: true, rect: { left: 0, top: 0, width: 500, height: 800 }, minWidth: 100, minHeight: 100 },
    { id: "b", visible: true, rect: { left: 500, top: 0, width: 500, height: 800 }, minWidth: 100, minHeight: 100 },
  ];
  const small = { minWidth: 100, minHeight: 100 };

  it("takes the first visible, non-empty group under the point", () => {
    expect(dropSpotAt(groups, 250, 400, small)).toEqual({ groupId: "a", zone: "center", rect: groups[2].rect });
    expect(dropSpotAt(groups, 980, 400, small)).toEqual({
      groupId: "b",
      zone: "right",
      rect: { left: 750, top: 0, width: 250, height: 800 },
    });
  });

  it("gives null outside every group", () => {
    expect(dropSpotAt(groups, 1200, 400, small)).toBeNull();
    expect(dropSpotAt(groups.slice(0, 2), 10, 10, small)).toBeNull();
  });
});
