// The context list's column beside the dock, and the handle that sets its width.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { classNames } from "../../frame/shared/classNames";
import { kSidebarDefaultWidth, kSidebarMaxWidth, kSidebarMinWidth } from "../../frame/workspace/workspace";
import { setSidebar } from "../../frame/workspace/workspaceController";
import { panelRegistry } from "../../frame/workspace/panelRegistry";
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

function useWindowWidth(): number {
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const read = () => setWidth(window.innerWidth);
    window.addEventListener("resize", read);
    return () => window.removeEventListener("resize", read);
  }, []);
  return width;
}

export function ContextListResizer({ width }: { width: number }) {
  const start = useRef<{ x: number; width: number } | null>(null);
  const end = () => {
    start.current = null;
    document.body.style.cursor = "";
  };
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Width of the context list"
      aria-valuemin={kSidebarMinWidth}
      aria-valuemax={kSidebarMaxWidth}
      aria-valuenow={width}
      tabIndex={0}
      title="Drag to resize · double-click for the usual width"
      className="mor-sidebar-handle"
      onPointerDown={(event: PointerEvent<HTMLDivElement>) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture(event.pointerId);
        start.current = { x: event.clientX, width };
        document.body.style.cursor = "col-resize";
      }}
      onPointerMove={(event) => {
        if (start.current) setSidebar({ width: start.current.width + event.clientX - start.current.x });
      }}
      onPointerUp={end}
      onLostPointerCapture={end}
      onDoubleClick={() => setSidebar({ width: kSidebarDefaultWidth })}
      onKeyDown={(event: KeyboardEvent<HTMLDivElement>) => {
        const next = resizerKeyWidth(event.key, width);
        if (next === null) return;
        event.preventDefault();
        setSidebar({ width: next });
      }}
    />
  );
}

export function ContextListFrame({ children }: { children: ReactNode }) {
  const { visible, width: saved } = useWorkspaceStore((s) => s.ws.sidebar);
  const windowWidth = useWindowWidth();
  // No guide strip is drawn yet, so it takes no room.
  const width = shownListWidth(saved, windowWidth, 0, panelRegistry.get("context")?.minWidth ?? kDefaultPanelMinWidth);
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
