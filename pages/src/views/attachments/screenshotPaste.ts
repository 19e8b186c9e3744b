// Pasting a screenshot anywhere in the Working view while the composer is hidden: the
// composer comes back and the images are attached to its context.
import { isComposerHidden } from "../../frame/ui/composerHidden";
import { clipboardPictures, pastedImages, pasteShowsNothing } from "../../frame/shared/pastedImages";
import { uiStore } from "../../frame/ui/uiStore";
import { focusComposer, type ComposerPlace } from "../../frame/workspace/workspaceController";
import { attachScreenshots } from "./attachScreenshots";

// Places whose paste is their own.
const kOwnPaste = 'input, textarea, [contenteditable]:not([contenteditable="false"]), [data-exploration-panel]';
const kOpenOverlay = '[role="dialog"], [role="menu"]';

export interface ScreenshotPasteDeps {
  composerHidden(): boolean;
  workingView(): boolean;
  focusComposer(): ComposerPlace | null;
  attach(contextId: string, files: File[], panelId: string): Promise<void>;
  /** The clipboard's pictures, for a paste that shows nothing of them. */
  readClipboard(): Promise<File[]>;
}

const pageDeps: ScreenshotPasteDeps = {
  composerHidden: () => isComposerHidden(),
  workingView: () => uiStore.getState().view === "working",
  focusComposer,
  attach: attachScreenshots,
  readClipboard: () => clipboardPictures(),
};

/** Whether a paste aimed at this target belongs to the page's own fields or to an open dialog or menu. */
export function pasteBelongsElsewhere(target: EventTarget | null, doc: Document): boolean {
  const node = target as Node | null;
  const element = node && node.nodeType === 1 ? (node as Element) : (node?.parentElement ?? null);
  if (element?.closest(kOwnPaste)) return true;
  return doc.querySelector(kOpenOverlay) !== null;
}

export function screenshotPasteHandler(deps: ScreenshotPasteDeps, doc: Document) {
  return (event: ClipboardEvent) => {
    if (event.defaultPrevented || !deps.composerHidden() || !deps.workingView()) return;
    if (pasteBelongsElsewhere(event.target, doc)) return;
    const images = pastedImages(event);
    if (images.length > 0) {
      const place = deps.focusComposer();
      if (!place) return;
      event.preventDefault();
      void deps.attach(place.context, images, place.panel);
    } else if (pasteShowsNothing(event)) {
      // Nothing would be pasted here anyway; the pictures, if any, come from the clipboard.
      event.preventDefault();
      void deps.readClipboard().then((files) => {
        const place = files.length > 0 ? deps.focusComposer() : null;
        if (place) void deps.attach(place.context, files, place.panel);
      });
    }
  };
}

/** Listens to the document's pastes; the returned function stops listening. */
export function installScreenshotPaste(deps: ScreenshotPasteDeps = pageDeps, doc: Document = document): () => void {
  const onPaste = screenshotPasteHandler(deps, doc);
  doc.addEventListener("paste", onPaste);
  return () => doc.removeEventListener("paste", onPaste);
}
