// The capture bar's page stays loaded while the bar is hidden, so a theme or font chosen in
// the main window meanwhile is picked up each time the bar is shown again.
import { listen as bridgeListen, type Unlisten } from "../bridge/bridge";

export const kBarShownEvent = "mor://bar-shown";

type Listen = (event: string, cb: (payload: unknown) => void) => Unlisten;

/** Applies the appearance on every showing of the bar; without a shell nothing is watched. */
export function applyAppearanceWhenShown(apply: () => void, listen: Listen = bridgeListen): Unlisten {
  try {
    return listen(kBarShownEvent, () => apply());
  } catch {
    return () => {};
  }
}
