// The few things the dock host needs of the docking library, so that its rules can be
// exercised without a browser. `dockviewLayout.ts` is the real one.
import type { DockRect } from "../workspace/dockHost";

export type PlaceDirection = "left" | "right" | "above" | "below" | "within";

export interface LayoutGroup {
  id: string;
  /** False while the host keeps it hidden (collapsed); a maximized dock does not change it. */
  visible: boolean;
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
  /** In tab order. */
  panelIds: string[];
  activePanelId: string | null;
  maximized: boolean;
}

export interface DockPanelOptions {
  id: string;
  title: string;
  minWidth: number;
  minHeight: number;
}

export interface DockMeasure {
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
}

export interface DockLayout {
  measure(): DockMeasure;
  /** In the dock's order. */
  groups(): LayoutGroup[];
  activeGroupId(): string | null;
  activePanelId(): string | null;
  /** Every panel in the dock's order. */
  panelIds(): string[];
  groupOfPanel(panelId: string): string | null;
  add(entry: DockPanelOptions, position?: { groupId: string; direction: PlaceDirection }): void;
  remove(panelId: string): void;
  setVisible(groupId: string, visible: boolean): void;
  maximize(groupId: string): void;
  exitMaximized(): void;
  hasMaximized(): boolean;
  activate(panelId: string): void;
  setSize(groupId: string, width: number, height: number): void;
  /** The group's rectangle in window coordinates. */
  groupRect(groupId: string): DockRect | null;
  setTabRowsHidden(hidden: boolean): void;
  serialize(): unknown;
  /** Throws when the saved form cannot be used. */
  restore(saved: unknown): void;
  clear(): void;
}
