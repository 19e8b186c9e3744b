// Whether the user hid the composer; kept in page storage so it stays hidden after a restart.
import { browserStorage, type PageStorage } from "../appearance/pageStorage";

export const kComposerHiddenKey = "mor.composer-hidden";

export function setComposerHidden(hidden: boolean, storage: () => PageStorage | undefined = browserStorage): void {
  try {
    if (hidden) storage()?.setItem(kComposerHiddenKey, "yes");
    else storage()?.removeItem(kComposerHiddenKey);
  } catch {
    // the choice holds for this page only
  }
}
