// What the drag ghost says and where it sits.
import type { DockDropTarget, DockZone, DragSubject, DropTarget, DropVerdict } from "./dragTypes";

export type DropState = "ok" | "no" | "none";

export interface GhostCaption {
  state: DropState;
  caption: string | null;
}

/** Judges moving the subject into a folder (an id) or to the top level (null). */
export type DropJudge = (subject: DragSubject, targetFolderId: string | null) => DropVerdict;

const kAlreadyHere = "It is already here";

/** The caption over the context list; dock targets have their own, `dockCaption`. */
export function ghostCaption(
  subject: DragSubject,
  over: DropTarget | null,
  judge: DropJudge,
  pathOf: (folderId: string) => string,
): GhostCaption {
  if (!over || over.kind === "dock") return { state: "none", caption: null };
  const target = over.kind === "top" ? null : over.id;
  const verdict = judge(subject, target);
  if (verdict.ok) return { state: "ok", caption: target === null ? "Move to the top level" : `Move into ${pathOf(target)}` };
  return { state: "no", caption: verdict.reason === kAlreadyHere ? null : verdict.reason };
}

const kZoneCaption: Record<DockZone, string> = {
  left: "Open on the left",
  right: "Open on the right",
  top: "Open above",
  bottom: "Open below",
  center: "Open as a tab here",
};

export function dockCaption(target: Pick<DockDropTarget, "zone" | "open">): string {
  return target.open ? "Open here already: shows it" : kZoneCaption[target.zone];
}

export const kGhostOffsetX = 14;
export const kGhostOffsetY = 12;
// Room the ghost keeps from the right and bottom window edges: its widest box plus the offset.
export const kGhostRoomX = 276;
export const kGhostRoomY = 58;

export function ghostPosition(x: number, y: number, windowWidth: number, windowHeight: number): { left: number; top: number } {
  return {
    left: Math.min(x + kGhostOffsetX, windowWidth - kGhostRoomX),
    top: Math.min(y + kGhostOffsetY, windowHeight - kGhostRoomY),
  };
}
