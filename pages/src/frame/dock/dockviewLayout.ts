// The dock host's view of the docking library. Hidden groups are tracked here, because a
// maximized group makes the library report every other group as not visible.
import type { DockviewApi, DockviewGroupPanel, SerializedDockview } from "dockview";
import type { DockRect } from "../workspace/dockHost";
import type { DockLayout, DockPanelOptions, LayoutGroup, PlaceDirection } from "./dockLayout";

export const kBodyView = "panel";
export const kTabView = "tab";

export function createDockviewLayout(api: DockviewApi): DockLayout {
  const hidden = new Set<string>();

  const findGroup = (id: string): DockviewGroupPanel | undefined => api.groups.find((g) => g.id === id);

  /** Reads which groups the library holds hidden, outside any maximized state. */
  function readHidden(): void {
    hidden.clear();
    const maximized = api.groups.find((g) => g.api.isMaximized());
    if (maximized) api.exitMaximizedGroup();
    for (const g of api.groups) if (!g.api.isVisible) hidden.add(g.id);
    if (maximized) maximized.api.maximize();
  }

  const toGroup = (g: DockviewGroupPanel): LayoutGroup => ({
    id: g.id,
    visible: !hidden.has(g.id),
    width: g.api.width,
    height: g.api.height,
    minWidth: g.minimumWidth,
    minHeight: g.minimumHeight,
    panelIds: g.panels.map((p) => p.id),
    activePanelId: g.activePanel?.id ?? null,
    maximized: g.api.isMaximized(),
  });

  return {
    measure: () => ({ width: api.width, height: api.height, minWidth: api.minimumWidth, minHeight: api.minimumHeight }),
    groups: () => {
      const present = new Set(api.groups.map((g) => g.id));
      for (const id of hidden) if (!present.has(id)) hidden.delete(id);
      return api.groups.map(toGroup);
    },
    activeGroupId: () => api.activeGroup?.id ?? null,
    activePanelId: () => api.activePanel?.id ?? null,
    panelIds: () => api.panels.map((p) => p.id),
    groupOfPanel: (panelId) => api.getPanel(panelId)?.group?.id ?? null,
    add(entry: DockPanelOptions, position?: { groupId: string; direction: PlaceDirection }) {
      api.addPanel({
        id: entry.id,
        component: kBodyView,
        tabComponent: kTabView,
        title: entry.title,
        renderer: "always",
        minimumWidth: entry.minWidth,
        minimumHeight: entry.minHeight,
        ...(position ? { position: { referenceGroup: position.groupId, direction: position.direction } } : {}),
      });
    },
    remove(panelId) {
      const panel = api.getPanel(panelId);
      if (panel) api.removePanel(panel);
    },
    setVisible(groupId, visible) {
      const group = findGroup(groupId);
      if (!group) return;
      group.api.setVisible(visible);
      if (visible) hidden.delete(groupId);
      else hidden.add(groupId);
    },
    maximize: (groupId) => findGroup(groupId)?.api.maximize(),
    exitMaximized: () => api.exitMaximizedGroup(),
    hasMaximized: () => api.hasMaximizedGroup(),
    activate: (panelId) => api.getPanel(panelId)?.api.setActive(),
    setSize: (groupId, width, height) => findGroup(groupId)?.api.setSize({ width, height }),
    groupRect(groupId): DockRect | null {
      const group = findGroup(groupId);
      if (!group) return null;
      const r = group.element.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    },
    setTabRowsHidden(hide) {
      for (const g of api.groups) if (g.header.hidden !== hide) g.header.hidden = hide;
    },
    serialize: () => api.toJSON(),
    restore(saved) {
      api.fromJSON(saved as SerializedDockview);
      readHidden();
    },
    clear() {
      api.clear();
      hidden.clear();
    },
  };
}
