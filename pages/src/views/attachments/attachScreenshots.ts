// Pasted images into a context, told with one toast; the main window's composer and the
// capture bar both attach screenshots this way.
import { attachPastedImages } from "../../frame/shared/pastedImages";
import { kScrollLatestEvent } from "../../frame/stream/streamEvents";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast } from "../../frame/ui/toast";

export const screenshotsAddedText = (count: number) =>
  count === 1 ? "Screenshot added" : `${count} screenshots added`;

/** Brings the stream of that panel to its newest thought, then stores and attaches every image. */
export async function attachScreenshots(contextId: string, files: readonly File[], panelId: string | null): Promise<void> {
  if (typeof window !== "undefined")
    window.dispatchEvent(new CustomEvent(kScrollLatestEvent, { detail: { contextId, panel: panelId } }));
  const done = await runGuarded(() => attachPastedImages(contextId, files));
  if (done) toast.info(screenshotsAddedText(done.value.length));
}
