// Test stand-ins: a panel-type table, hand-built workspaces and a dock that records its calls.
import type { DockDrop, DockDropSpot, DockHost } from "./dockHost";
import {
  contextPanelInfo,
  kSidebarDefaultWidth,
  type ClosedPanel,
  type PanelInstance,
  type PanelSubject,
  type PanelTypeInfo,
  type Roles,
  type Workspace,
} from "./workspace";

export const testTypes: Record<string, PanelTypeInfo> = {
  context: contextPanelInfo,
  exploration: { multiple: true, subject: "exploration", subjectOptional: false, views: false },
  proposal: { multiple: true, subject: "proposal", subjectOptional: false, views: false },
  settings: { multiple: false, subject: null, subjectOptional: false, views: false },
};

export const typeOf = (type: string): PanelTypeInfo | undefined => testTypes[type];

export const ctx = (id: string): PanelSubject => ({ kind: "context", id });
export const nb = (id: string): PanelSubject => ({ kind: "exploration", id });

export function panel(id: string, type: string, subject: PanelSubject | null, state: Record<string, unknown> = {}): PanelInstance {
  return { id, type, subject, state };
}

export function workspaceOf(panels: PanelInstance[], roles: Roles = {}, closed: ClosedPanel[] = []): Workspace {
  return {
    v: 2,
    instances: Object.fromEntries(panels.map((p) => [p.id, p])),
    roles,
    layout: null,
    closed,
    sidebar: { visible: true, width: kSidebarDefaultWidth },
  };
}

export class FakeDock implements DockHost {
  readonly panels: string[] = [];
  readonly collapsedIds = new Set<string>();
  readonly calls: string[] = [];
  active: string | null = null;
  groups: Record<string, string[]> = {};
  dropSpot: DockDropSpot | null = null;
  layout: unknown = { grid: {}, panels: {} };

  add(panel: PanelInstance, drop?: DockDrop) {
    this.calls.push(drop ? `add ${panel.id} ${drop.groupId} ${drop.zone}` : `add ${panel.id}`);
    if (!this.panels.includes(panel.id)) this.panels.push(panel.id);
  }
  remove(id: string) {
    this.calls.push(`remove ${id}`);
    const at = this.panels.indexOf(id);
    if (at >= 0) this.panels.splice(at, 1);
  }
  focus(id: string) {
    this.calls.push(`focus ${id}`);
    this.active = id;
  }
  setCollapsed(id: string, collapsed: boolean) {
    this.calls.push(`collapse ${id} ${collapsed}`);
    if (collapsed) this.collapsedIds.add(id);
    else this.collapsedIds.delete(id);
    return true;
  }
  isCollapsed(id: string) {
    return this.collapsedIds.has(id);
  }
  toggleMaximize(id?: string) {
    this.calls.push(`maximize ${id ?? "active"}`);
  }
  cycle(step: number) {
    this.calls.push(`cycle ${step}`);
  }
  dropAt() {
    return this.dropSpot;
  }
  panelsIn(groupId: string) {
    return this.groups[groupId] ?? [];
  }
  activeId() {
    return this.active;
  }
  panelIds() {
    return [...this.panels];
  }
  serialize() {
    return this.layout;
  }
  fit() {}
  sync() {}
  settle() {}
  restores() {
    return [];
  }
}
