import { describe, expect, it } from "vitest";
import type { LayoutGroup } from "./dockLayout";
import { choosePlacement, groupToCollapse } from "./placement";

function group(id: string, over: Partial<LayoutGroup> = {}): LayoutGroup {
  return {
    id,
    visible: true,
    width: 400,
    height: 600,
    minWidth: 360,
    minHeight: 260,
    panelIds: [`p_${id}`],
    activePanelId: `p_${id}`,
    maximized: false,
    ...over,
  };
}

const panel = { minWidth: 360, minHeight: 260 };

describe("choosePlacement", () => {
  const dock = (width: number, height: number, minWidth = 360, minHeight = 260) => ({ width, height, minWidth, minHeight });

  it.each([
    ["room across goes right", dock(720, 600), "right"],
    ["no room across, room down goes below", dock(719, 552), "below"],
    ["the tab row needs 32 pixels more", dock(719, 551), "within"],
  ] as const)("%s", (_, measure, direction) => {
    expect(choosePlacement([group("a")], "a", measure, panel)).toEqual({ groupId: "a", direction });
  });

  it("refers to the active group when visible, else the first visible", () => {
    const groups = [group("a", { visible: false }), group("b"), group("c")];
    expect(choosePlacement(groups, "c", dock(2000, 800), panel)?.groupId).toBe("c");
    expect(choosePlacement(groups, "a", dock(2000, 800), panel)?.groupId).toBe("b");
  });

  it("gives null without a visible group", () => {
    expect(choosePlacement([group("a", { visible: false })], "a", dock(2000, 800), panel)).toBeNull();
    expect(choosePlacement([], null, dock(2000, 800), panel)).toBeNull();
  });
});

describe("groupToCollapse", () => {
  it("never takes the active group or a hidden one", () => {
    const groups = [group("a", { width: 10 }), group("b", { visible: false, width: 1 }), group("c")];
    expect(groupToCollapse(groups, "a", new Set())?.id).toBe("c");
    expect(groupToCollapse([group("a")], "a", new Set())).toBeNull();
  });

  it("takes groups without role panels first, then the smallest area", () => {
    const groups = [group("a"), group("b", { width: 100 }), group("c", { width: 300 }), group("d", { width: 200 })];
    expect(groupToCollapse(groups, "a", new Set(["p_b"]))?.id).toBe("d");
    expect(groupToCollapse(groups, "a", new Set(["p_b", "p_c", "p_d"]))?.id).toBe("b");
    expect(groupToCollapse(groups, "a", new Set())?.id).toBe("b");
  });
});
