// The start-up check that the tutorial does not share the user's page storage, and the
// screen shown instead of the app when it would.
import { browserStorage, type PageStorage } from "../appearance/pageStorage";
import { CommandClient } from "../commands/commandClient";

export const kOwnWorkspaceKey = "mor-own-workspace";

export const kTutorialStorageText =
  "The tutorial did not start: it could not be given storage of its own, and it would have changed your workspace's layout and drafts. Nothing was changed.";
export const kBackToWorkspace = "Back to your workspace";

/** The page's window as far as the check reads it; the program sets the flag in tutorial mode. */
export interface TutorialWindow {
  readonly __MOR_TUTORIAL__?: unknown;
}

declare global {
  interface Window {
    readonly __MOR_TUTORIAL__?: boolean;
  }
}

/**
 * True when the page must not start: a tutorial page that finds the marker the user's own
 * pages write would see and change the user's page storage.
 */
export function checkTutorialStorage(
  win: TutorialWindow,
  storage: PageStorage | undefined = browserStorage(),
): boolean {
  try {
    if (!storage) return false;
    if (win.__MOR_TUTORIAL__ === true) return storage.getItem(kOwnWorkspaceKey) !== null;
    storage.setItem(kOwnWorkspaceKey, "1");
    return false;
  } catch {
    // Storage that cannot be used cannot be shared either.
    return false;
  }
}

/** Replaces the root's contents by the notice and its one button, the only way out. */
export function TutorialStorageScreen(
  root: HTMLElement,
  exitTutorial: () => Promise<unknown> = () => CommandClient.environment.exitTutorial(),
): void {
  const doc = root.ownerDocument;
  const block = doc.createElement("div");
  block.style.cssText =
    "max-width:32rem;margin:4rem auto;padding:0 1.5rem;font:14px/1.6 system-ui,-apple-system,'Segoe UI',sans-serif";
  const notice = doc.createElement("p");
  notice.textContent = kTutorialStorageText;
  const button = doc.createElement("button");
  button.type = "button";
  button.textContent = kBackToWorkspace;
  button.style.cssText = "margin-top:1rem;padding:0.4rem 0.9rem;cursor:pointer";
  button.addEventListener("click", () => {
    exitTutorial().catch(() => {});
  });
  block.append(notice, button);
  root.replaceChildren(block);
}
