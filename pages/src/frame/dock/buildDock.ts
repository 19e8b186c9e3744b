// Building the dock from the workspace: its saved arrangement when the library can use it,
// else the default one with the role panels first.
import type { DockHost } from "../workspace/dockHost";
import type { PanelInstance, Workspace } from "../workspace/workspace";
import type { DockLayout } from "./dockLayout";

/** Panels named by a role of the workspace. */
export function rolePanelIds(ws: Workspace): Set<string> {
  const ids = new Set<string>();
  for (const id of Object.values(ws.roles)) if (typeof id === "string" && id in ws.instances) ids.add(id);
  return ids;
}

/** True when the saved arrangement was used. */
export function buildDock(layout: DockLayout, host: Pick<DockHost, "add">, ws: Workspace): boolean {
  let restored = false;
  if (ws.layout !== null && ws.layout !== undefined) {
    try {
      layout.restore(ws.layout);
      restored = true;
    } catch {
      layout.clear();
    }
  }
  const panels: PanelInstance[] = Object.values(ws.instances);
  if (restored) {
    for (const id of layout.panelIds()) if (!Object.hasOwn(ws.instances, id)) layout.remove(id);
    const present = new Set(layout.panelIds());
    for (const panel of panels) if (!present.has(panel.id)) host.add(panel);
    return true;
  }
  const roles = rolePanelIds(ws);
  for (const panel of panels.filter((p) => roles.has(p.id))) host.add(panel);
  for (const panel of panels.filter((p) => !roles.has(p.id))) host.add(panel);
  return false;
}
