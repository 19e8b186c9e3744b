// Theme and font: read from page storage, written onto the root element.
import type { PageStorage, RootElement } from "./pageStorage";

export type ThemeChoice = "system" | "paper-light" | "paper-dark" | "glass" | "glass-dark";
export type ResolvedTheme = Exclude<ThemeChoice, "system">;
export type FontChoice = "standard" | "hand" | "hand-all";

export const kThemeKey = "mor.theme";
export const kFontKey = "mor.font";
export const kGlassBlurKey = "mor.glass.blur";

const kThemeChoices: readonly string[] = ["system", "paper-light", "paper-dark", "glass", "glass-dark"];

/** What the settings dialog offers; "system" is honoured when stored but not offered. */
export const themeOptions: ReadonlyArray<{ value: ResolvedTheme; label: string }> = [
  { value: "paper-light", label: "Paper Light" },
  { value: "paper-dark", label: "Paper Dark" },
  { value: "glass", label: "Liquid Glass Light" },
  { value: "glass-dark", label: "Liquid Glass Dark" },
];

export const fontOptions: ReadonlyArray<{ value: FontChoice; label: string; hint: string }> = [
  { value: "standard", label: "Standard", hint: "The existing typeface throughout the application." },
  {
    value: "hand",
    label: "Handwritten UI",
    hint: "Hand-lettered headings, names, menus and labels. Notes and longer explanations stay in the standard typeface.",
  },
  {
    value: "hand-all",
    label: "Handwritten Everywhere",
    hint: "Hand-lettered typography throughout the workspace, including notes and longer explanations. Code remains monospace.",
  },
];

/** What the appearance code needs from the page; every call may throw. */
export interface AppearanceHost {
  storage(): PageStorage | undefined;
  root(): RootElement | undefined;
  /** Whether a media query matches. */
  matchMedia(query: string): boolean;
  /** Whether the web view supports a CSS property with a value. */
  supportsCss(property: string, value: string): boolean;
}

export interface Appearance {
  readTheme(): ThemeChoice;
  resolveTheme(choice: ThemeChoice): ResolvedTheme;
  readFont(): FontChoice;
  glassBlurEnabled(): boolean;
  applyAppearance(theme?: ThemeChoice, font?: FontChoice): void;
  setTheme(choice: ThemeChoice): void;
  setFont(font: FontChoice): void;
}

export function createAppearance(host: AppearanceHost): Appearance {
  const matches = (query: string) => {
    try {
      return host.matchMedia(query);
    } catch {
      return false;
    }
  };
  const systemPrefersDark = () => matches("(prefers-color-scheme: dark)");

  const tryWrite = (key: string, value: string) => {
    try {
      host.storage()?.setItem(key, value);
    } catch {
      // theme and font writes are dropped silently
    }
  };

  // Someone has used the program before when other settings are stored.
  const hasOtherSettings = (storage: PageStorage) => {
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key?.startsWith("mor.") && key !== kThemeKey && key !== kFontKey) return true;
    }
    return false;
  };

  function readTheme(): ThemeChoice {
    let settled: ThemeChoice;
    try {
      const storage = host.storage();
      if (!storage) return "paper-light";
      const stored = storage.getItem(kThemeKey);
      if (stored !== null && kThemeChoices.includes(stored)) return stored as ThemeChoice;
      if (stored === "dark") settled = "paper-dark";
      else if (stored === "light") settled = "paper-light";
      else if (stored === null) {
        settled = hasOtherSettings(storage) || systemPrefersDark() ? "paper-dark" : "paper-light";
      } else return "paper-light";
    } catch {
      return "paper-light";
    }
    tryWrite(kThemeKey, settled);
    return settled;
  }

  function resolveTheme(choice: ThemeChoice): ResolvedTheme {
    if (choice !== "system") return choice;
    return systemPrefersDark() ? "paper-dark" : "paper-light";
  }

  function readFont(): FontChoice {
    try {
      const stored = host.storage()?.getItem(kFontKey);
      return stored === "hand" || stored === "hand-all" ? stored : "standard";
    } catch {
      return "standard";
    }
  }

  function glassBlurEnabled(): boolean {
    try {
      if (host.storage()?.getItem(kGlassBlurKey) === "off") return false;
    } catch {
      // counts as not set
    }
    if (matches("(prefers-reduced-transparency: reduce)")) return false;
    try {
      return (
        host.supportsCss("backdrop-filter", "blur(1px)") || host.supportsCss("-webkit-backdrop-filter", "blur(1px)")
      );
    } catch {
      return false;
    }
  }

  function applyAppearance(theme: ThemeChoice = readTheme(), font: FontChoice = readFont()): void {
    const root = host.root();
    if (!root) return;
    const resolved = resolveTheme(theme);
    const glass = resolved === "glass" || resolved === "glass-dark";
    // The light glass theme is dark too: light text over the dark backdrop.
    root.classList.toggle("dark", glass || resolved === "paper-dark");
    if (glass) {
      root.setAttribute("data-theme", "glass");
      root.setAttribute("data-glass-blur", glassBlurEnabled() ? "on" : "off");
      if (resolved === "glass-dark") root.setAttribute("data-glass-tone", "dark");
      else root.removeAttribute("data-glass-tone");
    } else {
      root.setAttribute("data-theme", resolved);
      root.removeAttribute("data-glass-blur");
      root.removeAttribute("data-glass-tone");
    }
    if (font === "standard") root.removeAttribute("data-font");
    else root.setAttribute("data-font", font);
  }

  return {
    readTheme,
    resolveTheme,
    readFont,
    glassBlurEnabled,
    applyAppearance,
    setTheme(choice) {
      tryWrite(kThemeKey, choice);
      applyAppearance(choice, readFont());
    },
    setFont(font) {
      tryWrite(kFontKey, font);
      applyAppearance(readTheme(), font);
    },
  };
}
