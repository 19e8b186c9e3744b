// The context list's column beside the dock, and the handle that sets its width.
import type { ReactNode } from "react";
import { WidthHandle } from "../../frame/controls/WidthHandle";
import { classNames } from "../../frame/shared/classNames";
import { useWindowWidth } from "../../frame/ui/useWindowWidth";
import { kSidebarDefaultWidth, kSidebarMaxWidth, kSidebarMinWidth } from "../../frame/workspace/workspace";
import { setSidebar } from "../../frame/workspace/workspaceController";
import { panelRegistry } from "../../frame/workspace/panelRegistry";
import { useGuideWidth } from "../../frame/workspace/guideWidthStore";
import { useWorkspaceStore } from "../../frame/workspace/workspaceStore";

const kRailWidth = 76;
const kDefaultPanelMinWidth = 360;
const kKeyStep = 16;

/** The width shown: the saved one, no wider than the room the dock leaves, never under the minimum. */
export function shownListWidth(saved: number, windowWidth: number, guideWidth: number, panelMinWidth: number): number {
  const room = windowWidth - kRailWidth - guideWidth - panelMinWidth;
  return Math.max(kSidebarMinWidth, Math.min(saved, room));
}

/** The width a key asks for, or null for a key the handle does not use. */
export function resizerKeyWidth(key: string, shown: number): number | null {
  switch (key) {
    case "ArrowLeft":
      return shown - kKeyStep;
    case "ArrowRight":
      return shown + kKeyStep;
    case "Home":
      return kSidebarMinWidth;
    case "End":
      return kSidebarMaxWidth;
    case "Enter":
      return kSidebarDefaultWidth;
    default:
      return null;
  }
}

export function ContextListResizer({ width }: { width: number }) {
  return (
    <WidthHandle
      label="Width of the context list"
      className="mor-sidebar-handle"
      width={width}
      min={kSidebarMinWidth}
      max={kSidebarMaxWidth}
      usual={kSidebarDefaultWidth}
      grows="right"
      keyWidth={resizerKeyWidth}
      setWidth={(next) => setSidebar({ width: next })}
    />
  );
}

export function ContextListFrame({ children }: { children: ReactNode }) {
  const { visible, width: saved } = useWorkspaceStore((s) => s.ws.sidebar);
  const windowWidth = useWindowWidth();
  const guideWidth = useGuideWidth();
  const width = shownListWidth(saved, windowWidth, guideWidth, panelRegistry.get("context")?.minWidth ?? kDefaultPanelMinWidth);
  return (
    <aside
      aria-label="Contexts"
      data-sidebar=""
      data-hidden={visible ? undefined : ""}
      inert={!visible}
      style={{ width }}
      className={classNames(
        "flex h-full shrink-0 flex-col border-r border-border bg-surface/60",
        // Hidden, it leaves the flow (a utility's `relative` would outrank the offstage rule).
        visible ? "relative" : "mor-offstage",
      )}
    >
      {children}
      {visible && <ContextListResizer width={width} />}
    </aside>
  );
}
