// Zoom and text size of the main page, bound to the real page and the shell.
// Loading this module applies the stored text size.
import { useStore } from "zustand";
import { browserRoot, browserStorage } from "./pageStorage";
import type { PercentState } from "./percent";
import { createTextSize } from "./textSize";
import { createZoom } from "./zoom";

interface ShellZoom {
  shell?: { setZoom?: (factor: number) => unknown };
}

// Only the main window is granted the set-zoom operation.
function shellSetZoom(factor: number): unknown {
  const bridge = typeof window === "undefined" ? undefined : (window.__morBridge as ShellZoom | undefined);
  return bridge?.shell?.setZoom?.(factor);
}

const zoom = createZoom({ storage: browserStorage, setZoom: shellSetZoom });
export const zoomStore = zoom.store;
export const { setZoomPercent, zoomIn, zoomOut, zoomReset, reapplyZoom, runZoomAction } = zoom;
export { zoomActionForKey, type ZoomAction } from "./zoom";

const textSize = createTextSize({ storage: browserStorage, root: browserRoot });
export const textSizeStore = textSize.store;
export const { setTextSize, resetTextSize } = textSize;

export function useZoom<T>(selector: (state: PercentState) => T): T {
  return useStore(zoomStore, selector);
}

export function useTextSize<T>(selector: (state: PercentState) => T): T {
  return useStore(textSizeStore, selector);
}

textSize.applyTextSize();
