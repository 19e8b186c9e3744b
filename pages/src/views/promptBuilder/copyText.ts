// Putting the prompt on the clipboard through the web view's own clipboard.
import { keyLabel } from "../../frame/ui/platform";

export const kCopiedNotice = "Prompt copied";
export const copyRefusedNotice = () => `Could not copy. The text is selected: press ${keyLabel("Ctrl+C")}.`;

type ClipboardWriter = Pick<Clipboard, "writeText">;

const pageClipboard = (): ClipboardWriter | undefined =>
  typeof navigator === "undefined" ? undefined : (navigator.clipboard as ClipboardWriter | undefined);

/** Whether the text went to the clipboard; a page without one counts as refused. */
export async function copyText(text: string, clipboard: ClipboardWriter | undefined = pageClipboard()): Promise<boolean> {
  if (!clipboard?.writeText) return false;
  try {
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
