// What the workspace controller asks of the mounted dock view. The dock owns the
// arrangement; the panels and roles live in the workspace record.
import type { PanelInstance } from "./workspace";

export type DropZone = "left" | "right" | "top" | "bottom" | "center";

export interface DockRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface DockDrop {
  groupId: string;
  zone: DropZone;
}

export interface DockDropSpot extends DockDrop {
  rect: DockRect;
}

export interface DockHost {
  /** Nothing when the dock already has a panel with this id. */
  add(panel: PanelInstance, drop?: DockDrop): void;
  remove(panelId: string): void;
  focus(panelId: string): void;
  /** True when the panel's group is (now) in that state; false when refused or unknown. */
  setCollapsed(panelId: string, collapsed: boolean): boolean;
  isCollapsed(panelId: string): boolean;
  /** The panel's group, or the active group when no panel is given. */
  toggleMaximize(panelId?: string): void;
  cycle(step: number): void;
  dropAt(screenX: number, screenY: number, minWidth: number, minHeight: number): DockDropSpot | null;
  /** The group's panel ids, its active panel first; empty for an unknown group. */
  panelsIn(groupId: string): string[];
  activeId(): string | null;
  panelIds(): string[];
  /** The docking library's saved form of the layout. */
  serialize(): unknown;
  fit(): void;
  sync(): void;
  settle(): void;
  restores(): string[];
}

/** A hidden dock group as the dock reports it. */
export interface CollapsedGroup {
  /** Its panel ids, its active panel first. */
  ids: string[];
  /** Hidden for lack of room rather than by hand. */
  auto: boolean;
}

export interface DockState {
  collapsed: CollapsedGroup[];
  activeId: string | null;
  maximized: boolean;
  visibleCount: number;
}
