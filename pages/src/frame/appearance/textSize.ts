// Text size: a factor on every text size of the style sheets, kept in `mor.font-size`.
import { createPercentSetting, type PercentRange, type PercentState } from "./percent";
import type { PageStorage, RootElement } from "./pageStorage";
import type { StoreApi } from "zustand/vanilla";

export const kTextSizeKey = "mor.font-size";
export const kTextSizeRange: PercentRange = { step: 5, min: 80, max: 130 };
/** The root style property the style sheets multiply their text sizes by. */
export const kTextSizeProperty = "--mor-fs";

export interface TextSizeDeps {
  storage: () => PageStorage | undefined;
  root: () => RootElement | undefined;
}

export interface TextSize {
  store: StoreApi<PercentState>;
  setTextSize(value: unknown): number;
  resetTextSize(): number;
  /** Puts the current percent on the root element. */
  applyTextSize(): void;
}

export function createTextSize(deps: TextSizeDeps): TextSize {
  const apply = (percent: number) => {
    deps.root()?.style.setProperty(kTextSizeProperty, String(percent / 100));
  };
  const setting = createPercentSetting({ key: kTextSizeKey, range: kTextSizeRange, storage: deps.storage, apply });
  return {
    store: setting.store,
    setTextSize: (value) => setting.set(value),
    resetTextSize: () => setting.set(100),
    applyTextSize: () => setting.apply(),
  };
}
