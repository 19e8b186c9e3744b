import { describe, expect, it } from "vitest";
import { FakeRoot, FakeStorage } from "./fakes";
import { createAppearance, fontOptions, themeOptions, type FontChoice, type ThemeChoice } from "./theme";

interface Page {
  dark?: boolean;
  reducedTransparency?: boolean;
  blur?: boolean;
  noStorage?: boolean;
}

function setup(entries: Record<string, string> = {}, page: Page = {}) {
  const storage = new FakeStorage(entries);
  const root = new FakeRoot();
  const appearance = createAppearance({
    storage: () => (page.noStorage ? undefined : storage),
    root: () => root,
    matchMedia: (q) =>
      q === "(prefers-color-scheme: dark)" ? !!page.dark : q === "(prefers-reduced-transparency: reduce)" && !!page.reducedTransparency,
    supportsCss: (p) => (page.blur ?? true) && p === "backdrop-filter",
  });
  return { storage, root, appearance };
}

describe("readTheme", () => {
  it.each<[string, Record<string, string>, Page, ThemeChoice, string | undefined]>([
    ["first start, dark system", {}, { dark: true }, "paper-dark", "paper-dark"],
    ["first start, light system", {}, { dark: false }, "paper-light", "paper-light"],
    ["older installation", { "mor.zoom": "120" }, { dark: false }, "paper-dark", "paper-dark"],
    ["only a font stored", { "mor.font": "hand" }, { dark: false }, "paper-light", "paper-light"],
    ["older dark", { "mor.theme": "dark" }, {}, "paper-dark", "paper-dark"],
    ["older light", { "mor.theme": "light" }, { dark: true }, "paper-light", "paper-light"],
    ["system kept", { "mor.theme": "system" }, { dark: true }, "system", "system"],
    ["glass kept", { "mor.theme": "glass" }, {}, "glass", "glass"],
    ["glass-dark kept", { "mor.theme": "glass-dark" }, {}, "glass-dark", "glass-dark"],
    ["unknown left alone", { "mor.theme": "neon" }, { dark: true }, "paper-light", "neon"],
  ])("%s", (_name, entries, page, theme, stored) => {
    const { appearance, storage } = setup(entries, page);
    expect(appearance.readTheme()).toBe(theme);
    expect(storage.map.get("mor.theme")).toBe(stored);
  });

  it("gives paper-light when storage can't be read", () => {
    const { appearance, storage } = setup({ "mor.theme": "glass" }, { dark: true });
    storage.failReads = true;
    expect(appearance.readTheme()).toBe("paper-light");
  });

  it("ignores a failed write while settling", () => {
    const { appearance, storage } = setup({}, { dark: true });
    storage.failWrites = true;
    expect(appearance.readTheme()).toBe("paper-dark");
  });
});

describe("resolveTheme and readFont", () => {
  it.each<[ThemeChoice, boolean, string]>([
    ["system", true, "paper-dark"],
    ["system", false, "paper-light"],
    ["glass", false, "glass"],
    ["paper-dark", false, "paper-dark"],
  ])("%s with dark system %s gives %s", (choice, dark, resolved) => {
    expect(setup({}, { dark }).appearance.resolveTheme(choice)).toBe(resolved);
  });

  it.each<[string | undefined, FontChoice]>([
    ["hand", "hand"],
    ["hand-all", "hand-all"],
    ["standard", "standard"],
    ["comic", "standard"],
    [undefined, "standard"],
  ])("stored font %j reads as %s", (stored, font) => {
    const { appearance } = setup(stored === undefined ? {} : { "mor.font": stored });
    expect(appearance.readFont()).toBe(font);
  });

  it("reads standard when storage can't be read", () => {
    const { appearance, storage } = setup({ "mor.font": "hand" });
    storage.failReads = true;
    expect(appearance.readFont()).toBe("standard");
  });
});

describe("glassBlurEnabled", () => {
  it.each<[string, Record<string, string>, Page, boolean]>([
    ["supported", {}, {}, true],
    ["switched off", { "mor.glass.blur": "off" }, {}, false],
    ["other values ignored", { "mor.glass.blur": "no" }, {}, true],
    ["reduced transparency", {}, { reducedTransparency: true }, false],
    ["unsupported", {}, { blur: false }, false],
  ])("%s", (_name, entries, page, enabled) => {
    expect(setup(entries, page).appearance.glassBlurEnabled()).toBe(enabled);
  });
});

describe("applyAppearance", () => {
  type Expect = { dark: boolean; theme: string; blur?: string; tone?: string };
  it.each<[ThemeChoice, Page, Expect]>([
    ["paper-light", {}, { dark: false, theme: "paper-light" }],
    ["paper-dark", {}, { dark: true, theme: "paper-dark" }],
    ["glass", {}, { dark: true, theme: "glass", blur: "on" }],
    ["glass-dark", {}, { dark: true, theme: "glass", blur: "on", tone: "dark" }],
    ["glass", { reducedTransparency: true }, { dark: true, theme: "glass", blur: "off" }],
    ["system", { dark: true }, { dark: true, theme: "paper-dark" }],
    ["system", { dark: false }, { dark: false, theme: "paper-light" }],
  ])("%s on %j", (theme, page, want) => {
    const { appearance, root } = setup({}, page);
    appearance.applyAppearance("glass-dark", "hand");
    appearance.applyAppearance(theme, "standard");
    expect(root.classes.has("dark")).toBe(want.dark);
    expect(root.attrs.get("data-theme")).toBe(want.theme);
    expect(root.attrs.get("data-glass-blur")).toBe(want.blur);
    expect(root.attrs.get("data-glass-tone")).toBe(want.tone);
    expect(root.attrs.has("data-font")).toBe(false);
  });

  it("blur off from storage", () => {
    const { appearance, root } = setup({ "mor.glass.blur": "off" });
    appearance.applyAppearance("glass-dark");
    expect(root.attrs.get("data-glass-blur")).toBe("off");
  });

  it.each<[FontChoice, string | undefined]>([
    ["hand", "hand"],
    ["hand-all", "hand-all"],
    ["standard", undefined],
  ])("font %s sets data-font %j", (font, attr) => {
    const { appearance, root } = setup();
    appearance.applyAppearance("paper-light", font);
    expect(root.attrs.get("data-font")).toBe(attr);
  });

  it("defaults to the stored theme and font", () => {
    const { appearance, root } = setup({ "mor.theme": "glass", "mor.font": "hand-all" });
    appearance.applyAppearance();
    expect(root.attrs.get("data-theme")).toBe("glass");
    expect(root.attrs.get("data-font")).toBe("hand-all");
  });

  it("stored system follows the system at every application and is never rewritten", () => {
    const page: Page = { dark: true };
    const { appearance, root, storage } = setup({ "mor.theme": "system" }, page);
    appearance.applyAppearance();
    expect(root.attrs.get("data-theme")).toBe("paper-dark");
    page.dark = false;
    appearance.applyAppearance();
    expect(root.attrs.get("data-theme")).toBe("paper-light");
    expect(storage.map.get("mor.theme")).toBe("system");
  });
});

describe("setTheme and setFont", () => {
  it("setTheme stores and applies with the stored font", () => {
    const { appearance, root, storage } = setup({ "mor.font": "hand" });
    appearance.setTheme("glass-dark");
    expect(storage.map.get("mor.theme")).toBe("glass-dark");
    expect(root.attrs.get("data-glass-tone")).toBe("dark");
    expect(root.attrs.get("data-font")).toBe("hand");
  });

  it("setFont stores and applies with the stored theme", () => {
    const { appearance, root, storage } = setup({ "mor.theme": "paper-light" });
    appearance.setFont("hand-all");
    expect(storage.map.get("mor.font")).toBe("hand-all");
    expect(root.attrs.get("data-font")).toBe("hand-all");
    expect(root.attrs.get("data-theme")).toBe("paper-light");
  });

  it("a failed write still applies", () => {
    const { appearance, root, storage } = setup({ "mor.theme": "paper-dark" });
    storage.failWrites = true;
    appearance.setTheme("paper-light");
    expect(root.attrs.get("data-theme")).toBe("paper-light");
    expect(storage.map.get("mor.theme")).toBe("paper-dark");
  });

  it("without page storage, nothing throws", () => {
    const { appearance, root } = setup({}, { noStorage: true });
    appearance.setFont("hand");
    expect(appearance.readTheme()).toBe("paper-light");
    expect(root.attrs.get("data-font")).toBe("hand");
  });
});

describe("options", () => {
  it("offers the four themes in order", () => {
    expect(themeOptions.map((o) => [o.value, o.label])).toEqual([
      ["paper-light", "Paper Light"],
      ["paper-dark", "Paper Dark"],
      ["glass", "Liquid Glass Light"],
      ["glass-dark", "Liquid Glass Dark"],
    ]);
  });

  it("offers the three fonts with hints", () => {
    expect(fontOptions.map((o) => o.label)).toEqual(["Standard", "Handwritten UI", "Handwritten Everywhere"]);
    expect(fontOptions[0].hint).toBe("The existing typeface throughout the application.");
    expect(fontOptions[2].hint).toMatch(/Code remains monospace\.$/);
  });
});
