// A panel's tab: icon, live title, the type's own marks and, with more than one panel, a close button.
import { useEffect, useRef } from "react";
import { XIcon } from "../shared/icons";
import { panelTypeOf, type PanelType } from "../workspace/panelRegistry";
import type { PanelInstance } from "../workspace/workspace";
import { closePanel } from "../workspace/workspaceController";
import { useWorkspaceStore } from "../workspace/workspaceStore";

export const kCloseTabLabel = "Close this panel";
export const kCloseTabTitle = "Close (Ctrl+W). It can be reopened; nothing in it is deleted";

// The docking library listens on the tab element itself, below the page's own event
// handling, so the press is stopped right on the button: no tab drag, no activation.
function useKeptFromTab() {
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const element = button.current;
    if (!element) return;
    const stop = (event: Event) => event.stopPropagation();
    element.addEventListener("pointerdown", stop);
    element.addEventListener("mousedown", stop);
    return () => {
      element.removeEventListener("pointerdown", stop);
      element.removeEventListener("mousedown", stop);
    };
  });
  return button;
}

function TabContent({ panel, type, closable }: { panel: PanelInstance; type: PanelType; closable: boolean }) {
  const title = type.useTitle(panel);
  const Icon = type.icon;
  const Extra = type.TabExtra;
  const closeButton = useKeptFromTab();
  return (
    <div className="mor-tab" data-panel-tab={panel.id} data-panel-type={panel.type}>
      <Icon size={13} className="shrink-0 opacity-60" />
      <span className="mor-tab-title">{title}</span>
      {Extra && <Extra panel={panel} />}
      {closable && (
        <button
          type="button"
          className="mor-tab-close"
          aria-label={kCloseTabLabel}
          title={kCloseTabTitle}
          ref={closeButton}
          onClick={(event) => {
            event.stopPropagation();
            event.preventDefault();
            closePanel(panel.id);
          }}
        >
          <XIcon size={12} />
        </button>
      )}
    </div>
  );
}

export function PanelTab({ panelId }: { panelId: string }) {
  const panel = useWorkspaceStore((s) => s.ws.instances[panelId]);
  const closable = useWorkspaceStore((s) => Object.keys(s.ws.instances).length > 1);
  const type = panel ? panelTypeOf(panel.type) : undefined;
  if (!panel || !type) return null;
  return <TabContent panel={panel} type={type} closable={closable} />;
}
