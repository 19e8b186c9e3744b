// What is dragged in the context list, where it may land, and whether it may.

/** A context or folder being dragged; `label` is the context's title or the folder's name. */
export interface DragSubject {
  kind: "context" | "folder";
  id: string;
  label: string;
}

export type DockZone = "left" | "right" | "top" | "bottom" | "center";

export interface DockRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** A place in the dock: the group and the zone of it, and whether that group already shows the context. */
export interface DockDropTarget {
  groupId: string;
  zone: DockZone;
  rect: DockRect;
  open: boolean;
}

export type DropTarget = { kind: "top" } | { kind: "folder"; id: string } | ({ kind: "dock" } & DockDropTarget);

export type DropVerdict = { ok: true } | { ok: false; reason: string };
