import { describe, expect, it } from "vitest";
import { withoutShippedDockThemes } from "../../../vite.config";

// A rule as the style sheet processor hands it over, inside an at-rule or the sheet.
function sheetWith(selectors: string[], inAtRule: boolean, siblings: unknown[] = []) {
  const parent = { type: inAtRule ? "atrule" : "root", nodes: [...siblings], removed: false, remove() { this.removed = true; } };
  const rule = { selectors, removed: false, parent, remove() { this.removed = true; parent.nodes.splice(parent.nodes.indexOf(rule), 1); } };
  parent.nodes.push(rule);
  withoutShippedDockThemes.Rule(rule);
  return { rule, parent };
}

describe("the dock's shipped themes in the style sheet", () => {
  it.each([
    ["a theme's rule", [".dockview-theme-dark"], true],
    ["a rule of several themes", [".dockview-theme-nord .dv-tab", ".dockview-theme-light"], true],
    ["a rule shared by a theme and the dock itself", [".dockview-theme-dark", ".dv-tab"], false],
    ["the program's own dock theme", [".mor-dock-theme"], false],
    ["the dock's own structure", [".dv-tabs-container > .dv-tab"], false],
  ])("%s: left out %s", (_what, selectors, leftOut) => {
    const { rule, parent } = sheetWith(selectors, false);
    expect(rule.removed).toBe(leftOut);
    expect(parent.removed).toBe(false);
  });

  it("leaves out an at-rule that held nothing but theme rules, and keeps one that holds more", () => {
    expect(sheetWith([".dockview-theme-abyss"], true).parent.removed).toBe(true);
    const kept = sheetWith([".dockview-theme-abyss"], true, [{ selectors: [".dv-tab"] }]);
    expect(kept.rule.removed).toBe(true);
    expect(kept.parent.removed).toBe(false);
  });
});
