// Application zoom: the web view's zoom factor, kept in `mor.zoom`.
import { createPercentSetting, type PercentRange, type PercentState } from "./percent";
import type { PageStorage } from "./pageStorage";
import type { StoreApi } from "zustand/vanilla";

export const kZoomKey = "mor.zoom";
export const kZoomRange: PercentRange = { step: 10, min: 50, max: 200 };

export type ZoomAction = "in" | "out" | "reset";

export interface ZoomDeps {
  storage: () => PageStorage | undefined;
  /** Sets the web view's zoom factor (1 is 100 %); may throw or reject. */
  setZoom: (factor: number) => unknown;
}

export interface Zoom {
  store: StoreApi<PercentState>;
  setZoomPercent(value: unknown): number;
  zoomIn(): number;
  zoomOut(): number;
  zoomReset(): number;
  reapplyZoom(): void;
  runZoomAction(action: ZoomAction | undefined): number;
}

export function createZoom(deps: ZoomDeps): Zoom {
  const apply = (percent: number) => {
    // A factor the web view refuses changes nothing.
    try {
      const pending = deps.setZoom(percent / 100);
      if (pending instanceof Promise) pending.catch(() => {});
    } catch {
      // ignored
    }
  };
  const setting = createPercentSetting({ key: kZoomKey, range: kZoomRange, storage: deps.storage, apply });
  const { store } = setting;
  const setZoomPercent = (value: unknown) => setting.set(value);
  const zoomIn = () => setZoomPercent(store.getState().percent + 10);
  const zoomOut = () => setZoomPercent(store.getState().percent - 10);
  const zoomReset = () => setZoomPercent(100);
  return {
    store,
    setZoomPercent,
    zoomIn,
    zoomOut,
    zoomReset,
    // The web view starts at factor 1, so only a stored non-default needs applying.
    reapplyZoom() {
      if (store.getState().percent !== 100) setting.apply();
    },
    runZoomAction(action) {
      if (action === "in") return zoomIn();
      if (action === "out") return zoomOut();
      return zoomReset();
    },
  };
}

export type ZoomKeyEvent = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

/** The zoom action a key press asks for: Ctrl/Cmd with =/+, - or 0, never with Alt. */
export function zoomActionForKey(e: ZoomKeyEvent): ZoomAction | undefined {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return undefined;
  if (e.key === "+" || e.key === "=" || e.code === "NumpadAdd" || e.code === "Equal") return "in";
  if (e.shiftKey) return undefined;
  if (e.key === "-" || e.code === "NumpadSubtract" || e.code === "Minus") return "out";
  if (e.key === "0" || e.code === "Digit0" || e.code === "Numpad0") return "reset";
  return undefined;
}
