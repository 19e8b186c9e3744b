// Where a panel goes when nothing says where: beside the reference group while there is room
// across, else below it while there is room down, else as a further tab.
import type { DockMeasure, LayoutGroup, PlaceDirection } from "./dockLayout";

/** Height kept for the new group's tab row when it goes below. */
export const kTabRowAllowance = 32;

export interface Placement {
  groupId: string;
  direction: PlaceDirection;
}

/** The reference group: the active one when visible, else the first visible one. */
export function referenceGroup(groups: readonly LayoutGroup[], activeGroupId: string | null): LayoutGroup | null {
  const visible = groups.filter((g) => g.visible);
  return visible.find((g) => g.id === activeGroupId) ?? visible[0] ?? null;
}

/** Null when no group is visible: the library then places the panel itself. */
export function choosePlacement(
  groups: readonly LayoutGroup[],
  activeGroupId: string | null,
  dock: DockMeasure,
  panel: { minWidth: number; minHeight: number },
): Placement | null {
  const ref = referenceGroup(groups, activeGroupId);
  if (!ref) return null;
  if (dock.width - dock.minWidth >= panel.minWidth) return { groupId: ref.id, direction: "right" };
  if (dock.height - dock.minHeight >= panel.minHeight + kTabRowAllowance) return { groupId: ref.id, direction: "below" };
  return { groupId: ref.id, direction: "within" };
}

/** The group to hide when the dock is too small: never the active one; role-free groups, then the smallest. */
export function groupToCollapse(
  groups: readonly LayoutGroup[],
  activeGroupId: string | null,
  rolePanels: ReadonlySet<string>,
): LayoutGroup | null {
  const holdsRole = (g: LayoutGroup) => g.panelIds.some((id) => rolePanels.has(id));
  let best: LayoutGroup | null = null;
  for (const g of groups) {
    if (!g.visible || g.id === activeGroupId) continue;
    if (!best) {
      best = g;
      continue;
    }
    const roleOrder = Number(holdsRole(g)) - Number(holdsRole(best));
    if (roleOrder < 0 || (roleOrder === 0 && g.width * g.height < best.width * best.height)) best = g;
  }
  return best;
}
