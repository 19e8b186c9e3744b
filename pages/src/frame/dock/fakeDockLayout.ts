// A docking library stand-in for tests: groups stand in columns from left to right, groups of
// one column one above the other. Sizes are shared out evenly unless a test sets them.
import type { DockRect } from "../workspace/dockHost";
import type { DockLayout, DockMeasure, DockPanelOptions, LayoutGroup, PlaceDirection } from "./dockLayout";

interface FakeGroup {
  id: string;
  column: number;
  visible: boolean;
  panels: DockPanelOptions[];
  active: string | null;
  size: { width: number; height: number } | null;
}

export class FakeDockLayout implements DockLayout {
  width: number;
  height: number;
  private list: FakeGroup[] = [];
  private activeGroup: string | null = null;
  private maximizedGroup: string | null = null;
  private nextGroup = 1;
  tabRowsHidden = false;
  /** What `restore` does with the saved form; throws to stand for an unusable layout. */
  restoreWith: (saved: unknown, layout: FakeDockLayout) => void = () => {
    throw new Error("no saved layout in this test");
  };
  readonly sizeCalls: string[] = [];

  constructor(width = 1200, height = 800) {
    this.width = width;
    this.height = height;
  }

  private columns(): number[] {
    return [...new Set(this.list.map((g) => g.column))].sort((a, b) => a - b);
  }

  private visibleIn(column: number): FakeGroup[] {
    return this.list.filter((g) => g.column === column && g.visible);
  }

  private minOf(g: FakeGroup, key: "minWidth" | "minHeight"): number {
    const active = g.panels.find((p) => p.id === g.active) ?? g.panels[0];
    return active ? active[key] : 100;
  }

  measure(): DockMeasure {
    const cols = this.columns().filter((c) => this.visibleIn(c).length > 0);
    const minWidth = cols.reduce((sum, c) => sum + Math.max(...this.visibleIn(c).map((g) => this.minOf(g, "minWidth"))), 0);
    const minHeight = Math.max(0, ...cols.map((c) => this.visibleIn(c).reduce((s, g) => s + this.minOf(g, "minHeight"), 0)));
    if (this.maximizedGroup) {
      const g = this.list.find((x) => x.id === this.maximizedGroup)!;
      return { width: this.width, height: this.height, minWidth: this.minOf(g, "minWidth"), minHeight: this.minOf(g, "minHeight") };
    }
    return { width: this.width, height: this.height, minWidth, minHeight };
  }

  private sizeOf(g: FakeGroup): { width: number; height: number } {
    if (!g.visible) return { width: 0, height: 0 };
    if (g.size) return g.size;
    const cols = this.columns().filter((c) => this.visibleIn(c).length > 0);
    return { width: this.width / cols.length, height: this.height / this.visibleIn(g.column).length };
  }

  groups(): LayoutGroup[] {
    return this.list.map((g) => ({
      id: g.id,
      visible: g.visible,
      ...this.sizeOf(g),
      minWidth: this.minOf(g, "minWidth"),
      minHeight: this.minOf(g, "minHeight"),
      panelIds: g.panels.map((p) => p.id),
      activePanelId: g.active,
      maximized: this.maximizedGroup === g.id,
    }));
  }

  activeGroupId(): string | null {
    return this.activeGroup;
  }

  activePanelId(): string | null {
    return this.list.find((g) => g.id === this.activeGroup)?.active ?? null;
  }

  panelIds(): string[] {
    return this.list.flatMap((g) => g.panels.map((p) => p.id));
  }

  groupOfPanel(panelId: string): string | null {
    return this.list.find((g) => g.panels.some((p) => p.id === panelId))?.id ?? null;
  }

  /** The placements asked for, as "panel direction group" (or "panel free"). */
  readonly placements: string[] = [];

  add(entry: DockPanelOptions, position?: { groupId: string; direction: PlaceDirection }): void {
    this.placements.push(position ? `${entry.id} ${position.direction} ${position.groupId}` : `${entry.id} free`);
    const ref = position ? this.list.find((g) => g.id === position.groupId) : undefined;
    if (ref && position!.direction === "within") {
      ref.panels.push(entry);
      ref.active = entry.id;
      this.activeGroup = ref.id;
      return;
    }
    let column = ref ? ref.column : (this.columns().at(-1) ?? -1) + 1;
    if (ref && (position!.direction === "right" || position!.direction === "left")) {
      const shift = position!.direction === "right" ? ref.column + 1 : ref.column;
      for (const g of this.list) if (g.column >= shift) g.column += 1;
      column = shift;
    }
    const group: FakeGroup = { id: `g${this.nextGroup++}`, column, visible: true, panels: [entry], active: entry.id, size: null };
    const at = ref ? this.list.indexOf(ref) + (position!.direction === "left" || position!.direction === "above" ? 0 : 1) : this.list.length;
    this.list.splice(at, 0, group);
    this.activeGroup = group.id;
  }

  remove(panelId: string): void {
    const g = this.list.find((x) => x.panels.some((p) => p.id === panelId));
    if (!g) return;
    g.panels = g.panels.filter((p) => p.id !== panelId);
    if (g.active === panelId) g.active = g.panels[0]?.id ?? null;
    if (g.panels.length === 0) {
      this.list = this.list.filter((x) => x !== g);
      if (this.activeGroup === g.id) this.activeGroup = this.list[0]?.id ?? null;
      if (this.maximizedGroup === g.id) this.maximizedGroup = null;
    }
  }

  setVisible(groupId: string, visible: boolean): void {
    const g = this.list.find((x) => x.id === groupId);
    if (g) g.visible = visible;
  }

  maximize(groupId: string): void {
    this.maximizedGroup = groupId;
  }

  exitMaximized(): void {
    this.maximizedGroup = null;
  }

  hasMaximized(): boolean {
    return this.maximizedGroup !== null;
  }

  activate(panelId: string): void {
    const g = this.list.find((x) => x.panels.some((p) => p.id === panelId));
    if (!g) return;
    g.active = panelId;
    this.activeGroup = g.id;
  }

  /** Sets a group's size as a user's sash drag would. */
  resizeGroup(groupId: string, width: number, height: number): void {
    const g = this.list.find((x) => x.id === groupId);
    if (g) g.size = { width, height };
  }

  /** Forgets sizes set by hand, as the library does when the grid changes. */
  resetSizes(): void {
    for (const g of this.list) g.size = null;
  }

  setSize(groupId: string, width: number, height: number): void {
    this.sizeCalls.push(`${groupId}:${width}x${height}`);
    this.resizeGroup(groupId, width, height);
  }

  groupRect(groupId: string): DockRect | null {
    const g = this.list.find((x) => x.id === groupId);
    if (!g) return null;
    const cols = this.columns().filter((c) => this.visibleIn(c).length > 0);
    const { width, height } = this.sizeOf(g);
    const col = cols.indexOf(g.column);
    const row = this.visibleIn(g.column).indexOf(g);
    return { left: Math.max(col, 0) * width, top: Math.max(row, 0) * height, width, height };
  }

  setTabRowsHidden(hidden: boolean): void {
    this.tabRowsHidden = hidden;
  }

  serialize(): unknown {
    return { groups: this.list.map((g) => ({ id: g.id, panels: g.panels.map((p) => p.id) })) };
  }

  restore(saved: unknown): void {
    this.restoreWith(saved, this);
  }

  clear(): void {
    this.list = [];
    this.activeGroup = null;
    this.maximizedGroup = null;
  }
}
