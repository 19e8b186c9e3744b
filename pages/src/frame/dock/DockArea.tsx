// The dock with the strip of collapsed panels below it; nothing until the workspace is loaded.
// While it is mounted, what the root registered to run with it runs (files dropped on the
// window and screenshots pasted into it are attached).
import { useEffect } from "react";
import { drawsWindowButtons } from "../app/windowChrome";
import { classNames } from "../shared/classNames";
import { useWorkspaceStore } from "../workspace/workspaceStore";
import { CollapsedPanelsStrip } from "./CollapsedPanelsStrip";
import { runDockInstalls } from "./dockInstalls";
import { PanelDock } from "./PanelDock";

export function DockArea() {
  const loaded = useWorkspaceStore((s) => s.loaded);
  const multi = useWorkspaceStore((s) => Object.keys(s.ws.instances).length > 1);
  useEffect(() => runDockInstalls(), []);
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
