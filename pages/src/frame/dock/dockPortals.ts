// The elements the docking library asks us to fill, kept in a small store so that the dock
// view can draw each one's React content into it through a portal.
import type {
  DockviewGroupPanel,
  GroupPanelPartInitParameters,
  IContentRenderer,
  IGroupHeaderProps,
  IHeaderActionsRenderer,
  ITabRenderer,
} from "dockview";

export type DockPortal =
  | { key: string; kind: "panel" | "tab"; element: HTMLElement; panelId: string }
  | { key: string; kind: "actions"; element: HTMLElement; group: IGroupHeaderProps["group"]; props: IGroupHeaderProps };

export interface DockPortalStore {
  subscribe(listener: () => void): () => void;
  snapshot(): readonly DockPortal[];
  put(portal: DockPortal): void;
  drop(key: string): void;
}

export function createDockPortalStore(): DockPortalStore {
  const entries = new Map<string, DockPortal>();
  const listeners = new Set<() => void>();
  let current: readonly DockPortal[] = [];
  const changed = () => {
    current = [...entries.values()];
    for (const listener of [...listeners]) listener();
  };
  return {
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    snapshot: () => current,
    put(portal) {
      entries.set(portal.key, portal);
      changed();
    },
    drop(key) {
      if (entries.delete(key)) changed();
    },
  };
}

let lastKey = 0;
const nextKey = (kind: string) => `${kind}-${++lastKey}`;

function hostElement(className: string): HTMLElement {
  const element = document.createElement("div");
  element.className = className;
  return element;
}

class PanelPartRenderer implements IContentRenderer, ITabRenderer {
  readonly element: HTMLElement;
  private readonly key: string;

  constructor(
    private readonly store: DockPortalStore,
    private readonly kind: "panel" | "tab",
  ) {
    this.key = nextKey(kind);
    this.element = hostElement(kind === "panel" ? "h-full w-full" : "h-full");
  }

  init(parameters: GroupPanelPartInitParameters): void {
    this.store.put({ key: this.key, kind: this.kind, element: this.element, panelId: parameters.api.id });
  }

  dispose(): void {
    this.store.drop(this.key);
  }
}

class GroupActionsRenderer implements IHeaderActionsRenderer {
  readonly element = hostElement("h-full");
  private readonly key = nextKey("actions");

  constructor(private readonly store: DockPortalStore) {}

  init(props: IGroupHeaderProps): void {
    this.store.put({ key: this.key, kind: "actions", element: this.element, group: props.group, props });
  }

  dispose(): void {
    this.store.drop(this.key);
  }
}

/** The library's factory options that route every body, tab and group header into the store. */
export function portalRenderers(store: DockPortalStore) {
  return {
    createComponent: () => new PanelPartRenderer(store, "panel"),
    createTabComponent: () => new PanelPartRenderer(store, "tab"),
    createRightHeaderActionComponent: (_group: DockviewGroupPanel) => new GroupActionsRenderer(store),
  };
}
