// The dock with the strip of collapsed panels below it; nothing until the workspace is loaded.
import { drawsWindowButtons } from "../root/windowChrome";
import { classNames } from "../shared/classNames";
import { useWorkspaceStore } from "../workspace/workspaceStore";
import { CollapsedPanelsStrip } from "./CollapsedPanelsStrip";
import { PanelDock } from "./PanelDock";

export function DockArea() {
  const loaded = useWorkspaceStore((s) => s.loaded);
  const multi = useWorkspaceStore((s) => Object.keys(s.ws.instances).length > 1);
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
