// The appearance of both pages, bound to the real page. Loading this module
// settles the theme before anything is drawn.
import { useStore } from "zustand";
import { createAppearanceSettings, type AppearanceSettingsState } from "./appearanceSettings";
import { browserRoot, browserStorage } from "./pageStorage";
import { createAppearance, type AppearanceHost } from "./theme";

export const browserHost: AppearanceHost = {
  storage: browserStorage,
  root: browserRoot,
  matchMedia: (query) => typeof matchMedia === "function" && matchMedia(query).matches,
  supportsCss: (property, value) => typeof CSS !== "undefined" && CSS.supports(property, value),
};

export const { readTheme, resolveTheme, readFont, glassBlurEnabled, applyAppearance, setTheme, setFont } =
  createAppearance(browserHost);

// First start: settle the stored theme before anything is drawn.
readTheme();

export const appearanceSettings = createAppearanceSettings({
  readTheme,
  resolveTheme,
  readFont,
  glassBlurEnabled,
  applyAppearance,
  setTheme,
  setFont,
});

export function useAppearanceSettings<T>(selector: (state: AppearanceSettingsState) => T): T {
  return useStore(appearanceSettings, selector);
}

export { fontOptions, themeOptions } from "./theme";
export type { FontChoice, ThemeChoice } from "./theme";
