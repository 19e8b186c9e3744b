// The dock with the strip of collapsed panels below it; nothing until the workspace is loaded.
// While it is mounted, files dropped on the window and screenshots pasted into it are attached.
import { useEffect } from "react";
import { installFileDropTarget } from "../../views/attachments/fileDropTarget";
import { installScreenshotPaste } from "../../views/attachments/screenshotPaste";
import { drawsWindowButtons } from "../app/windowChrome";
import { classNames } from "../shared/classNames";
import { useWorkspaceStore } from "../workspace/workspaceStore";
import { CollapsedPanelsStrip } from "./CollapsedPanelsStrip";
import { PanelDock } from "./PanelDock";

export function DockArea() {
  const loaded = useWorkspaceStore((s) => s.loaded);
  const multi = useWorkspaceStore((s) => Object.keys(s.ws.instances).length > 1);
  useEffect(() => {
    const stopDrops = installFileDropTarget();
    const stopPastes = installScreenshotPaste();
    return () => {
      stopDrops();
      stopPastes();
    };
  }, []);
  if (!loaded) return null;
  return (
    <section
      className={classNames(
        "mor-workspace flex h-full min-w-0 flex-1 flex-col",
        // The tab row would sit under the window buttons.
        drawsWindowButtons && multi && "pt-6",
      )}
      data-workspace=""
      data-multi={multi ? "" : undefined}
    >
      <PanelDock />
      <CollapsedPanelsStrip />
    </section>
  );
}
