// Where a drag in the context list would land, and how fast the list scrolls near its edges.
import type { DockDropTarget, DragSubject, DropTarget } from "./dragTypes";

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** How far the pointer moves before a press becomes a drag. */
export const kDragThresholdPx = 6;

const kEdgeZone = 56;
const kFastestStep = 16;
const kSlowestStep = 2;

/** Pixels to scroll the area this frame: negative near its top edge, positive near its bottom, else 0. */
export function edgeScrollStep(x: number, y: number, box: Box): number {
  if (x < box.left || x > box.left + box.width || y < box.top || y > box.top + box.height) return 0;
  const zone = Math.min(kEdgeZone, box.height / 3);
  if (zone <= 0) return 0;
  const step = (depth: number) => Math.max(kSlowestStep, Math.round(kFastestStep * Math.min(1, depth / zone)));
  const fromTop = y - box.top;
  if (fromTop < zone) return -step(zone - fromTop);
  const fromBottom = box.top + box.height - y;
  if (fromBottom < zone) return step(zone - fromBottom);
  return 0;
}

export function sameDropTarget(a: DropTarget | null, b: DropTarget | null): boolean {
  if (a === null || b === null) return a === b;
  if (a.kind !== b.kind) return false;
  if (a.kind === "top") return true;
  if (a.kind === "folder") return b.kind === "folder" && a.id === b.id;
  if (b.kind !== "dock") return false;
  return (
    a.groupId === b.groupId &&
    a.zone === b.zone &&
    a.open === b.open &&
    a.rect.left === b.rect.left &&
    a.rect.top === b.rect.top &&
    a.rect.width === b.rect.width &&
    a.rect.height === b.rect.height
  );
}

export interface HitDeps {
  /** The elements at the point, topmost first. */
  elementsAt(x: number, y: number): Element[];
  /** The dock's drop target for a context at the point. */
  dockAt(contextId: string, x: number, y: number): DockDropTarget | null;
}

export function hitDropTarget(x: number, y: number, subject: DragSubject, deps: HitDeps): DropTarget | null {
  for (const element of deps.elementsAt(x, y)) {
    if (element.closest("[data-drop-top]")) return { kind: "top" };
    const folder = element.closest<HTMLElement>("[data-drop-folder]");
    if (folder) return { kind: "folder", id: folder.dataset.dropFolder ?? "" };
    // Anything else in the list stops the search: the dock lies beside it, never under it.
    if (element.closest("[data-sidebar]")) return null;
  }
  if (subject.kind !== "context") return null;
  const dock = deps.dockAt(subject.id, x, y);
  return dock ? { kind: "dock", ...dock } : null;
}
