// The dock's side of the workspace: places, hides and brings back groups so that every
// visible group keeps at least its minimum size, and reports what it did to the controller.
import type { DockDrop, DockDropSpot, DockHost, DockState, DropZone } from "../workspace/dockHost";
import type { PanelInstance } from "../workspace/workspace";
import type { DockLayout, DockPanelOptions, LayoutGroup, PlaceDirection } from "./dockLayout";
import { dropSpotAt } from "./dropZones";
import { choosePlacement, groupToCollapse } from "./placement";
import { appendRestoreLog, restoreLogLine, sameIdSet, sizeDiffers, type GroupSize } from "./sizeLog";

export interface FrameClock {
  request(run: () => void): number;
  cancel(handle: number): void;
}

export interface DockHostDeps {
  layout: DockLayout;
  panelOptions(panel: PanelInstance): DockPanelOptions;
  /** Panels named by a workspace role; their groups are collapsed last. */
  rolePanelIds(): ReadonlySet<string>;
  report(state: DockState): void;
  frames: FrameClock;
  /** Moves the keyboard focus into the panel's block. */
  focusInside(panelId: string): void;
}

export interface PanelDockHost extends DockHost {
  /** Drops pending frames; the host stays usable. */
  dispose(): void;
}

const kFitsPerFrame = 13;
const kCollapseSteps = 20;
const kRestoreDelayFrames = 4;
const kRestorePasses = 2;

const kZoneDirection: Record<DropZone, PlaceDirection> = {
  left: "left",
  right: "right",
  top: "above",
  bottom: "below",
  center: "within",
};

const sizeOf = (g: LayoutGroup): GroupSize => ({ id: g.id, width: g.width, height: g.height });

export function createDockHost(deps: DockHostDeps): PanelDockHost {
  const { layout, frames } = deps;
  /** Groups hidden for lack of room, in the order hidden. */
  let autoStack: string[] = [];
  /** For a group collapsed by hand: the sizes of the groups visible just before. */
  const sizeMemory = new Map<string, GroupSize[]>();
  let failedRestore: { width: number; height: number } | null = null;
  let pendingRestore: { sizes: GroupSize[]; frame: number | null } | null = null;
  let restoreLog: string[] = [];
  let fitting = false;
  let fitsThisFrame = 0;
  let fitCountFrame: number | null = null;

  const groups = () => layout.groups();
  const visibleGroups = () => groups().filter((g) => g.visible);
  const findGroup = (id: string) => groups().find((g) => g.id === id) ?? null;
  const groupOfPanel = (panelId: string) => {
    const id = layout.groupOfPanel(panelId);
    return id === null ? null : findGroup(id);
  };
  const tooSmall = () => {
    const m = layout.measure();
    return m.width + 1 < m.minWidth || m.height + 1 < m.minHeight;
  };
  const leaveStack = (groupId: string) => {
    autoStack = autoStack.filter((id) => id !== groupId);
  };

  function sync(): void {
    const all = groups();
    const collapsed = all
      .filter((g) => !g.visible && g.panelIds.length > 0)
      .map((g) => {
        const active = g.activePanelId ?? g.panelIds[0];
        return { ids: [active, ...g.panelIds.filter((id) => id !== active)], auto: autoStack.includes(g.id) };
      });
    deps.report({
      collapsed,
      activeId: layout.activePanelId(),
      maximized: layout.hasMaximized(),
      visibleCount: all.filter((g) => g.visible).length,
    });
    layout.setTabRowsHidden(layout.panelIds().length <= 1);
  }

  function countFit(): boolean {
    if (fitsThisFrame >= kFitsPerFrame) return false;
    fitsThisFrame += 1;
    if (fitCountFrame === null)
      fitCountFrame = frames.request(() => {
        fitCountFrame = null;
        fitsThisFrame = 0;
      });
    return true;
  }

  function collapseUntilItFits(): void {
    for (let step = 0; step < kCollapseSteps && tooSmall(); step++) {
      const all = groups();
      if (all.filter((g) => g.visible).length <= 1) return;
      const victim = groupToCollapse(all, layout.activeGroupId(), deps.rolePanelIds());
      if (!victim) return;
      if (victim.maximized) layout.exitMaximized();
      layout.setVisible(victim.id, false);
      autoStack.push(victim.id);
    }
  }

  function bringBackWhileItFits(): void {
    const m = layout.measure();
    if (failedRestore && m.width <= failedRestore.width && m.height <= failedRestore.height) return;
    while (autoStack.length > 0) {
      const id = autoStack[autoStack.length - 1];
      const group = findGroup(id);
      if (!group || group.visible) {
        autoStack.pop();
        continue;
      }
      layout.setVisible(id, true);
      if (tooSmall()) {
        layout.setVisible(id, false);
        const now = layout.measure();
        failedRestore = { width: now.width, height: now.height };
        return;
      }
      autoStack.pop();
    }
    failedRestore = null;
  }

  function fit(): void {
    if (fitting) return;
    const m = layout.measure();
    if (m.width <= 0 || m.height <= 0) return;
    if (!countFit()) return;
    fitting = true;
    try {
      // A maximized group fills the dock: the others keep their state until it goes back.
      if (!layout.hasMaximized()) {
        collapseUntilItFits();
        bringBackWhileItFits();
      }
    } finally {
      fitting = false;
    }
    sync();
  }

  function applyRestore(): void {
    const pending = pendingRestore;
    if (!pending) return;
    pendingRestore = null;
    if (pending.frame !== null) frames.cancel(pending.frame);
    const sizesNow = () => {
      const byId = new Map(visibleGroups().map((g) => [g.id, sizeOf(g)]));
      return pending.sizes.flatMap((s) => byId.get(s.id) ?? []);
    };
    const was = sizesNow();
    for (let pass = 0; pass < kRestorePasses; pass++) {
      for (const current of sizesNow()) {
        const wanted = pending.sizes.find((s) => s.id === current.id)!;
        if (sizeDiffers(current, wanted)) layout.setSize(current.id, wanted.width, wanted.height);
      }
    }
    restoreLog = appendRestoreLog(restoreLog, restoreLogLine(pending.sizes, was, sizesNow()));
  }

  function scheduleRestore(sizes: GroupSize[]): void {
    if (pendingRestore?.frame != null) frames.cancel(pendingRestore.frame);
    const entry: { sizes: GroupSize[]; frame: number | null } = { sizes, frame: null };
    pendingRestore = entry;
    const wait = (left: number) => {
      entry.frame = frames.request(() => {
        if (pendingRestore !== entry) return;
        if (left > 1) wait(left - 1);
        else {
          entry.frame = null;
          applyRestore();
        }
      });
    };
    wait(kRestoreDelayFrames);
  }

  function setCollapsed(panelId: string, collapsed: boolean): boolean {
    const group = groupOfPanel(panelId);
    if (!group) return false;
    leaveStack(group.id);
    failedRestore = null;
    if (collapsed === !group.visible) {
      // Already so; the stack may have changed, so report again.
      fit();
      return true;
    }
    if (collapsed) {
      const visible = visibleGroups();
      if (visible.length <= 1) return false;
      if (layout.hasMaximized()) layout.exitMaximized();
      sizeMemory.set(group.id, visibleGroups().map(sizeOf));
      layout.setVisible(group.id, false);
    } else {
      layout.setVisible(group.id, true);
      const remembered = sizeMemory.get(group.id);
      sizeMemory.delete(group.id);
      if (remembered && sameIdSet(visibleGroups().map((g) => g.id), remembered.map((s) => s.id)))
        scheduleRestore(remembered);
      const active = findGroup(group.id)?.activePanelId;
      if (active) layout.activate(active);
    }
    fit();
    return true;
  }

  function focus(panelId: string): void {
    const group = groupOfPanel(panelId);
    if (!group) return;
    if (!group.visible) setCollapsed(panelId, false);
    layout.activate(panelId);
    deps.focusInside(panelId);
    fit();
  }

  function add(panel: PanelInstance, drop?: DockDrop): void {
    if (layout.panelIds().includes(panel.id)) return;
    const entry = deps.panelOptions(panel);
    const target = drop ? findGroup(drop.groupId) : null;
    if (drop && target?.visible) layout.add(entry, { groupId: target.id, direction: kZoneDirection[drop.zone] });
    else {
      const place = choosePlacement(groups(), layout.activeGroupId(), layout.measure(), entry);
      if (place) layout.add(entry, place);
      else layout.add(entry);
    }
    failedRestore = null;
    fit();
  }

  function remove(panelId: string): void {
    if (layout.panelIds().includes(panelId)) layout.remove(panelId);
    failedRestore = null;
    fit();
  }

  function toggleMaximize(panelId?: string): void {
    const groupId = panelId === undefined ? layout.activeGroupId() : layout.groupOfPanel(panelId);
    const group = groupId === null ? null : findGroup(groupId);
    if (group) {
      if (group.maximized) layout.exitMaximized();
      else if (visibleGroups().length > 1 || groups().length > 1) layout.maximize(group.id);
    }
    failedRestore = null;
    sync();
  }

  function cycle(step: number): void {
    const visibleActive = new Set(visibleGroups().flatMap((g) => (g.activePanelId ? [g.activePanelId] : [])));
    const candidates = layout.panelIds().filter((id) => visibleActive.has(id));
    if (candidates.length < 2) return;
    const at = candidates.indexOf(layout.activePanelId() ?? "");
    const n = candidates.length;
    const next = at < 0 ? (step > 0 ? 0 : n - 1) : (((at + step) % n) + n) % n;
    focus(candidates[next]);
  }

  function dropAt(x: number, y: number, minWidth: number, minHeight: number): DockDropSpot | null {
    const candidates = groups().flatMap((g) => {
      const rect = layout.groupRect(g.id);
      return rect ? [{ id: g.id, visible: g.visible, rect, minWidth: g.minWidth, minHeight: g.minHeight }] : [];
    });
    return dropSpotAt(candidates, x, y, { minWidth, minHeight });
  }

  return {
    add,
    remove,
    focus,
    setCollapsed,
    isCollapsed: (panelId) => {
      const group = groupOfPanel(panelId);
      return group !== null && !group.visible;
    },
    toggleMaximize,
    cycle,
    dropAt,
    panelsIn: (groupId) => {
      const group = findGroup(groupId);
      if (!group) return [];
      const active = group.activePanelId;
      return active ? [active, ...group.panelIds.filter((id) => id !== active)] : [...group.panelIds];
    },
    activeId: () => layout.activePanelId(),
    panelIds: () => layout.panelIds(),
    serialize: () => layout.serialize(),
    fit,
    sync,
    settle: applyRestore,
    restores: () => [...restoreLog],
    dispose: () => {
      if (fitCountFrame !== null) frames.cancel(fitCountFrame);
      fitCountFrame = null;
      fitsThisFrame = 0;
      if (pendingRestore?.frame != null) frames.cancel(pendingRestore.frame);
      if (pendingRestore) pendingRestore.frame = null;
    },
  };
}
