// Where a context dropped on a dock group opens: beside the group or as a further tab in it.
import type { DockRect, DropZone } from "../workspace/dockHost";

/** Nearer to an edge than this (as a fraction of the group) splits; farther in adds a tab. */
const kEdgeBand = 0.28;

export interface MinSize {
  minWidth: number;
  minHeight: number;
}

/**
 * The zone for a point at fractions (x, y) of a group's rectangle. A split is offered only when
 * half the group still fits both the group's own minimum and the new panel's.
 */
export function pickDropZone(x: number, y: number, group: DockRect & MinSize, panel: MinSize): DropZone {
  const distances: [DropZone, number][] = [
    ["left", x],
    ["right", 1 - x],
    ["top", y],
    ["bottom", 1 - y],
  ];
  let [zone, nearest] = distances[0];
  for (const [side, d] of distances.slice(1)) {
    if (d < nearest) [zone, nearest] = [side, d];
  }
  if (nearest >= kEdgeBand) return "center";
  const across = zone === "left" || zone === "right";
  const half = (across ? group.width : group.height) / 2;
  const needed = across ? Math.max(group.minWidth, panel.minWidth) : Math.max(group.minHeight, panel.minHeight);
  return half >= needed ? zone : "center";
}

/** The part of the group's rectangle that the new panel would take. */
export function zoneRect(rect: DockRect, zone: DropZone): DockRect {
  const halfWidth = Math.round(rect.width / 2);
  const halfHeight = Math.round(rect.height / 2);
  switch (zone) {
    case "left":
      return { ...rect, width: halfWidth };
    case "right":
      return { ...rect, left: rect.left + halfWidth, width: rect.width - halfWidth };
    case "top":
      return { ...rect, height: halfHeight };
    case "bottom":
      return { ...rect, top: rect.top + halfHeight, height: rect.height - halfHeight };
    case "center":
      return { ...rect };
  }
}

export interface DropCandidate extends MinSize {
  id: string;
  visible: boolean;
  rect: DockRect;
}

/** The drop spot at a window point: the first visible group under it, or null. */
export function dropSpotAt(
  groups: readonly DropCandidate[],
  x: number,
  y: number,
  panel: MinSize,
): { groupId: string; zone: DropZone; rect: DockRect } | null {
  for (const group of groups) {
    const { rect } = group;
    if (!group.visible || rect.width <= 0) continue;
    const inside = x >= rect.left && x <= rect.left + rect.width && y >= rect.top && y <= rect.top + rect.height;
    if (!inside) continue;
    const fx = (x - rect.left) / rect.width;
    const fy = rect.height > 0 ? (y - rect.top) / rect.height : 0.5;
    const zone = pickDropZone(fx, fy, { ...rect, minWidth: group.minWidth, minHeight: group.minHeight }, panel);
    return { groupId: group.id, zone, rect: zoneRect(rect, zone) };
  }
  return null;
}
