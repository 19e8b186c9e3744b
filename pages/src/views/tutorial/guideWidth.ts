// The open guide's width: what the user asked for, kept in `mor.tutorial.width`, and what is
// shown, which gives way to the workspace in a narrow window but never goes under 260.
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";

export const kGuideWidthKey = "mor.tutorial.width";
export const kGuideMin = 260;
export const kGuideMax = 560;
export const kGuideUsual = 320;
export const kGuideFolded = 36;
const kFixedSides = 76;
const kContextPanelMin = 360;
const kSidebarRoom = 220;
const kKeyStep = 16;

export function clampGuideWidth(wanted: number, windowWidth: number, sidebarVisible: boolean): number {
  const room = windowWidth - kFixedSides - (sidebarVisible ? kSidebarRoom : 0) - kContextPanelMin;
  const cap = Math.min(kGuideMax, Math.max(kGuideMin, room));
  const asked = Number.isFinite(wanted) ? wanted : kGuideUsual;
  return Math.round(Math.min(cap, Math.max(kGuideMin, asked)));
}

/** The width a key on the handle asks for, or null for a key the handle does not use. */
export function guideKeyWidth(key: string, shown: number): number | null {
  switch (key) {
    case "ArrowLeft":
      return shown + kKeyStep;
    case "ArrowRight":
      return shown - kKeyStep;
    case "Home":
      return kGuideMin;
    case "End":
      return kGuideMax;
    case "Enter":
      return kGuideUsual;
    default:
      return null;
  }
}

export function readGuideWidth(storage: () => PageStorage | undefined = browserStorage): number {
  let text: string | null | undefined;
  try {
    text = storage()?.getItem(kGuideWidthKey);
  } catch {
    text = null;
  }
  const value = text == null || text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(value) && value > 0 ? value : kGuideUsual;
}

export function storeGuideWidth(width: number, storage: () => PageStorage | undefined = browserStorage): void {
  try {
    storage()?.setItem(kGuideWidthKey, String(width));
  } catch {
    // only the remembered width is lost
  }
}
