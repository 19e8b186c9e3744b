// The dock itself: the docking library in a block, built from the workspace and attached to
// the controller, with every panel's body, tab and group buttons drawn through portals.
import { useEffect, useRef, useSyncExternalStore } from "react";
import { createPortal } from "react-dom";
import { createDockview, type DockviewApi, type DockviewTheme } from "dockview";
import { panelTypeOf } from "../workspace/panelRegistry";
import type { PanelInstance } from "../workspace/workspace";
import {
  attachDock,
  detachDock,
  panelRemovedByDock,
  scheduleWorkspaceSave,
  setDockState,
} from "../workspace/workspaceController";
import { workspaceStore } from "../workspace/workspaceStore";
import { buildDock, rolePanelIds } from "./buildDock";
import { reportDockMounted } from "./dockDiagnostics";
import type { DockPanelOptions } from "./dockLayout";
import { createDockPortalStore, portalRenderers, type DockPortal, type DockPortalStore } from "./dockPortals";
import { createDockviewLayout, kTabView } from "./dockviewLayout";
import { createDockHost, type FrameClock, type PanelDockHost } from "./panelDockHost";
import { PanelBody } from "./PanelBody";
import { PanelGroupActions } from "./PanelGroupActions";
import { PanelTab } from "./PanelTab";

const kTheme: DockviewTheme = { name: "moraine", className: "mor-dock-theme", gap: 0 };
const kDefaultMinWidth = 360;
const kDefaultMinHeight = 260;
const kFocusable = 'textarea, [tabindex="0"], button, input';

const frames: FrameClock = {
  request: (run) => requestAnimationFrame(() => run()),
  cancel: (handle) => cancelAnimationFrame(handle),
};

function panelOptions(panel: PanelInstance): DockPanelOptions {
  const type = panelTypeOf(panel.type);
  return {
    id: panel.id,
    title: type?.label ?? panel.type,
    minWidth: type?.minWidth ?? kDefaultMinWidth,
    minHeight: type?.minHeight ?? kDefaultMinHeight,
  };
}

function focusInside(panelId: string): void {
  const block = document.querySelector(`[data-panel="${CSS.escape(panelId)}"]`);
  const target = block?.querySelector<HTMLElement>(kFocusable);
  target?.focus({ preventScroll: true });
}

/** One library instance with its host; it outlives a remount of the same view. */
interface DockInstance {
  host: PanelDockHost;
  attach(element: HTMLElement): void;
  detach(): void;
  dispose(): void;
  disposeTimer: ReturnType<typeof setTimeout> | null;
}

function createDockInstance(element: HTMLElement, portals: DockPortalStore): DockInstance {
  const api: DockviewApi = createDockview(element, {
    ...portalRenderers(portals),
    defaultTabComponent: kTabView,
    dndStrategy: "pointer",
    defaultRenderer: "always",
    disableFloatingGroups: true,
    theme: kTheme,
  });
  const layout = createDockviewLayout(api);
  const host = createDockHost({
    layout,
    panelOptions,
    rolePanelIds: () => rolePanelIds(workspaceStore.getState().ws),
    report: setDockState,
    frames,
    focusInside,
  });
  buildDock(layout, host, workspaceStore.getState().ws);

  const watches = [
    api.onDidLayoutChange(() => {
      host.fit();
      scheduleWorkspaceSave();
    }),
    api.onDidActivePanelChange(() => host.sync()),
    api.onDidMaximizedGroupChange(() => host.sync()),
    // A panel moved to another group is removed and added back within the same turn.
    api.onDidRemovePanel((panel) => {
      const id = panel.id;
      queueMicrotask(() => {
        if (!api.getPanel(id)) panelRemovedByDock(id);
      });
    }),
  ];

  let observer: ResizeObserver | null = null;
  let resizeFrame: number | null = null;
  let firstFit: number | null = null;
  const cancelResizeFrame = () => {
    if (resizeFrame !== null) cancelAnimationFrame(resizeFrame);
    resizeFrame = null;
  };

  const instance: DockInstance = {
    host,
    disposeTimer: null,
    attach(block) {
      attachDock(host);
      observer = new ResizeObserver(() => {
        cancelResizeFrame();
        // Not displayed (another view is shown): nothing to fit to.
        if (!block.offsetParent) return;
        resizeFrame = requestAnimationFrame(() => {
          resizeFrame = requestAnimationFrame(() => {
            resizeFrame = null;
            host.fit();
            host.settle();
          });
        });
      });
      observer.observe(block);
    },
    detach() {
      observer?.disconnect();
      observer = null;
      cancelResizeFrame();
      detachDock(host);
    },
    dispose() {
      if (firstFit !== null) cancelAnimationFrame(firstFit);
      for (const watch of watches) watch.dispose();
      host.dispose();
      api.dispose();
    },
  };

  reportDockMounted({ layout, restores: () => host.restores() });
  host.sync();
  firstFit = requestAnimationFrame(() => {
    firstFit = null;
    host.fit();
  });
  return instance;
}

function portalContent(portal: DockPortal) {
  switch (portal.kind) {
    case "panel":
      return <PanelBody panelId={portal.panelId} />;
    case "tab":
      return <PanelTab panelId={portal.panelId} />;
    case "actions":
      return <PanelGroupActions props={portal.props} />;
  }
}

export function PanelDock() {
  const block = useRef<HTMLDivElement>(null);
  const surface = useRef<HTMLDivElement>(null);
  const instance = useRef<DockInstance | null>(null);
  const portalStore = useRef<DockPortalStore | null>(null);
  portalStore.current ??= createDockPortalStore();
  const portals = useSyncExternalStore(portalStore.current.subscribe, portalStore.current.snapshot, portalStore.current.snapshot);

  useEffect(() => {
    const outer = block.current!;
    let dock = instance.current;
    if (dock?.disposeTimer) {
      clearTimeout(dock.disposeTimer);
      dock.disposeTimer = null;
    }
    if (!dock) dock = instance.current = createDockInstance(surface.current!, portalStore.current!);
    dock.attach(outer);
    const mounted = dock;
    return () => {
      mounted.detach();
      // Mounted again at once (as in development's double effects), the same dock comes back.
      mounted.disposeTimer = setTimeout(() => {
        mounted.dispose();
        if (instance.current === mounted) instance.current = null;
      }, 0);
    };
  }, []);

  return (
    <div ref={block} className="mor-dock relative min-h-0 flex-1" data-dock="">
      <div ref={surface} className="absolute inset-0" />
      {portals.map((portal) => createPortal(portalContent(portal), portal.element, portal.key))}
    </div>
  );
}
