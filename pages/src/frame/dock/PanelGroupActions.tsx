// The buttons at the right of each dock group's tab row.
import { useEffect, useState } from "react";
import type { IGroupHeaderProps } from "dockview";
import { setPanelCollapsed, togglePanelMaximized } from "../workspace/workspaceController";
import { useWorkspaceStore } from "../workspace/workspaceStore";
import { CollapseDownIcon, MaximizeIcon, RestoreSizeIcon } from "../shared/lineIcons";
import { OpenPanelMenu } from "./OpenPanelMenu";

export const kCollapseLabel = "Collapse this panel";
export const kCollapseTitle = "Collapse: it stays open, below the workspace, exactly as it is";

export function PanelGroupActions({ props }: { props: IGroupHeaderProps }) {
  const { group, containerApi } = props;
  const canCollapse = useWorkspaceStore((s) => s.visibleCount > 1);
  const [maximized, setMaximized] = useState(() => group.api.isMaximized());
  useEffect(() => {
    setMaximized(group.api.isMaximized());
    const watch = containerApi.onDidMaximizedGroupChange(() => setMaximized(group.api.isMaximized()));
    return () => watch.dispose();
  }, [group, containerApi]);

  const activeId = () => group.activePanel?.id;
  return (
    <div className="mor-group-actions">
      <OpenPanelMenu />
      <button
        type="button"
        className="mor-group-action"
        aria-label={kCollapseLabel}
        title={kCollapseTitle}
        disabled={!canCollapse}
        onClick={() => {
          const id = activeId();
          if (id) setPanelCollapsed(id, true);
        }}
      >
        <CollapseDownIcon size={14} />
      </button>
      <button
        type="button"
        className="mor-group-action"
        aria-pressed={maximized}
        aria-label={maximized ? "Put this panel back" : "Maximize this panel"}
        title={maximized ? "Put it back (Ctrl+Shift+M)" : "Fill the workspace (Ctrl+Shift+M)"}
        onClick={() => togglePanelMaximized(activeId())}
      >
        {maximized ? <RestoreSizeIcon size={14} /> : <MaximizeIcon size={14} />}
      </button>
    </div>
  );
}
