// What a dock panel shows: its type's view of the workspace panel, behind an error guard.
import { panelTypeOf } from "../workspace/panelRegistry";
import { useWorkspaceStore } from "../workspace/workspaceStore";
import { PanelErrorBoundary } from "./PanelErrorBoundary";

export function PanelBody({ panelId }: { panelId: string }) {
  const panel = useWorkspaceStore((s) => s.ws.instances[panelId]);
  const type = panel ? panelTypeOf(panel.type) : undefined;
  if (!panel || !type) return null;
  const View = type.component;
  return (
    <div className="h-full" data-panel={panel.id} data-panel-type={panel.type}>
      <PanelErrorBoundary label={type.label}>
        <View panel={panel} />
      </PanelErrorBoundary>
    </div>
  );
}
