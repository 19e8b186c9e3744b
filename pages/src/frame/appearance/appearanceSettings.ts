// The stored theme and font as a store the settings dialog can watch.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { Appearance, FontChoice, ThemeChoice } from "./theme";

export interface AppearanceSettingsState {
  theme: ThemeChoice;
  font: FontChoice;
  /** Stores the theme and applies it at once. */
  setTheme(choice: ThemeChoice): void;
  /** Stores the font and applies it at once. */
  setFont(font: FontChoice): void;
  /** Reads both again, for changes made in the other window. */
  refresh(): void;
}

export function createAppearanceSettings(appearance: Appearance): StoreApi<AppearanceSettingsState> {
  return createStore<AppearanceSettingsState>()((set) => ({
    theme: appearance.readTheme(),
    font: appearance.readFont(),
    setTheme(choice) {
      appearance.setTheme(choice);
      set({ theme: choice });
    },
    setFont(font) {
      appearance.setFont(font);
      set({ font });
    },
    refresh() {
      set({ theme: appearance.readTheme(), font: appearance.readFont() });
    },
  }));
}
