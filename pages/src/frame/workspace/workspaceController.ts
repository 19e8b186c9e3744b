// The live side of the workspace: each operation computes the new record, commits it
// (store, save, side keys) and then tells the attached dock what to add, remove or focus.
import { kFocusComposerEvent } from "../app/appEvents";
import { browserStorage, type PageStorage } from "../appearance/pageStorage";
import { registerFlusher as registerPageFlusher, type Flusher } from "../store/flushRegistry";
import { readDraft, writeDraft } from "../ui/drafts";
import { writeComposerContext, writeOpenContexts } from "../ui/openContexts";
import { toast as pageToast, type Toaster } from "../ui/toast";
import { uiStore, type UiStore } from "../ui/uiStore";
import { setComposerHidden } from "../ui/composerHidden";
import { readingMarks } from "./readingMarks";
import { draftKey, kMergedDraftNotice, mergeComposerDrafts } from "./composerDrafts";
import type { DockDrop, DockDropSpot, DockHost, DockState } from "./dockHost";
import { panelRegistry, type PanelRegistry } from "./panelRegistry";
import type { ValidateOptions } from "./validateWorkspace";
import {
  clampSidebarWidth,
  contextOfPanel,
  openContextIds,
  placePanel,
  withAtLeastOnePanel,
  withComposerRole,
  withoutSubjects,
  withPanelClosed,
  withPanelReopened,
  withPanelState,
  withPanelSubject,
  withPrimaryFollowing,
  withPrimaryRole,
  withRole,
} from "./workspaceOps";
import { createWorkspaceSaver, loadWorkspace, standaloneStorage, type WorkspaceSaver } from "./workspaceStorage";
import { workspaceStore, type WorkspaceStore } from "./workspaceStore";
import {
  contextPanelInfo,
  contextSeed,
  type PanelInstance,
  type PanelState,
  type PanelSubject,
  type PanelTypeInfo,
  type PlaceOptions,
  type Workspace,
} from "./workspace";

export const kRestoredNoticeStart = "Your workspace was restored with changes: ";
export const kOneDeletedNotice = "A panel showed a context that was deleted, so it was closed.";
export const manyDeletedNotice = (n: number) => `${n} panels showed contexts that were deleted, so they were closed.`;

const kDefaultMinWidth = 360;
const kDefaultMinHeight = 260;

export interface ControllerDeps {
  store: WorkspaceStore;
  registry: PanelRegistry;
  ui: UiStore;
  /** The page's local storage, or nothing when it has none. */
  storage: () => PageStorage | undefined;
  toast: Toaster;
  registerFlusher: (flusher: Flusher) => () => void;
  /** Shows the composer again where it was hidden. */
  showComposer: () => void;
  nextFrame: (run: () => void) => void;
  sendFocusComposer: () => void;
  now: () => number;
}

export interface DockDropTarget extends DockDropSpot {
  /** The drop would land on a group that already shows this context. */
  open: boolean;
}

export interface ComposerPlace {
  context: string;
  panel: string;
}

export interface SidebarChange {
  visible?: boolean;
  width?: number;
}

export function createWorkspaceController(deps: ControllerDeps) {
  const { store, registry, ui } = deps;
  let dock: DockHost | null = null;
  let saver: WorkspaceSaver | null = null;
  let loadStarted = false;

  const ws = () => store.getState().ws;
  const loaded = () => store.getState().loaded;
  const activeContext = () => ui.getState().contextId;
  const contextSubject = (id: string): PanelSubject => ({ kind: "context", id });
  const contextInfo = (): PanelTypeInfo => registry.info("context") ?? contextPanelInfo;
  const rolePanel = (w: Workspace, role: "primary" | "composer") => {
    const id = w.roles[role];
    return typeof id === "string" ? w.instances[id] : undefined;
  };

  function writeSideKeys(w: Workspace): void {
    const storage = deps.storage();
    writeOpenContexts(openContextIds(w), storage);
    const composer = rolePanel(w, "composer");
    const apart = composer !== undefined && composer.id !== w.roles.primary;
    writeComposerContext(apart ? contextOfPanel(composer) : null, storage);
  }

  function scheduleWorkspaceSave(): void {
    saver?.schedule();
  }

  function commitWorkspace(next: Workspace): void {
    store.setState({ ws: next });
    scheduleWorkspaceSave();
    writeSideKeys(next);
  }

  /** Adds to the dock every panel of the record it lacks. */
  function addMissingToDock(w: Workspace): void {
    if (!dock) return;
    const present = new Set(dock.panelIds());
    for (const panel of Object.values(w.instances)) if (!present.has(panel.id)) dock.add(panel);
  }

  function workspaceSnapshot(): Workspace | null {
    if (!loaded()) return null;
    const w = ws();
    // From entries, not by assignment: a panel keyed "__proto__" stays a panel.
    const instances: Record<string, PanelInstance> = Object.fromEntries(
      Object.values(w.instances).map((panel) => {
        const extra = registry.get(panel.type)?.snapshot?.(panel);
        return [
          panel.id,
          typeof extra === "object" && extra !== null && !Array.isArray(extra)
            ? { ...panel, state: { ...panel.state, ...extra } }
            : panel,
        ];
      }),
    );
    let layout = w.layout;
    if (dock) {
      try {
        layout = dock.serialize();
      } catch {
        // Keep the stored arrangement rather than lose the save.
      }
    }
    return { v: w.v, instances, roles: w.roles, layout, closed: w.closed, sidebar: w.sidebar };
  }

  function loadWorkspaceStore(layoutPanelIds: ValidateOptions["layoutPanelIds"]): void {
    if (loadStarted) return;
    loadStarted = true;
    const storage = deps.storage();
    const result = loadWorkspace(storage ?? standaloneStorage(), {
      seed: contextSeed,
      typeOf: (type) => registry.info(type),
      layoutPanelIds,
    });
    for (const panel of Object.values(result.ws.instances)) {
      try {
        registry.get(panel.type)?.restore?.(panel);
      } catch {
        // A panel whose remembered state can't be brought back still opens.
      }
    }
    let next = withComposerRole(result.ws);
    const active = activeContext();
    const primary = rolePanel(next, "primary");
    const primaryContext = primary ? contextOfPanel(primary) : null;
    const sharedWithOther =
      primaryContext !== null &&
      Object.values(next.instances).some((p) => p.id !== primary!.id && contextOfPanel(p) === primaryContext);
    if (!(active === null && sharedWithOther)) next = withPrimaryFollowing(next, active).ws;

    store.setState({ ws: next, loaded: true });
    writeSideKeys(next);
    ui.subscribe((state, previous) => {
      if (state.contextId !== previous.contextId) followActiveContext(state.contextId);
    });
    if (storage) {
      const made = createWorkspaceSaver(storage, workspaceSnapshot);
      saver = made;
      deps.registerFlusher(async () => {
        made.writeNow();
        return null;
      });
    }
    if (result.problems.length > 0) deps.toast.info(kRestoredNoticeStart + result.problems.join("; ") + ".");
  }

  function attachDock(host: DockHost): void {
    dock = host;
  }

  function detachDock(host: DockHost): void {
    if (dock === host) dock = null;
  }

  function setDockState(state: DockState): void {
    store.setState({
      collapsed: state.collapsed,
      activeId: state.activeId,
      maximized: state.maximized,
      visibleCount: state.visibleCount,
    });
  }

  function place(type: string, info: PanelTypeInfo, subject: PanelSubject | null, options: PlaceOptions): PanelInstance {
    const placed = placePanel(ws(), type, subject, info, options);
    if (placed.how === "existing") {
      if (dock?.isCollapsed(placed.instance.id)) dock.setCollapsed(placed.instance.id, false);
    } else {
      commitWorkspace(withPrimaryRole(placed.ws, activeContext()));
      dock?.add(placed.instance);
    }
    dock?.focus(placed.instance.id);
    return placed.instance;
  }

  function openPanel(type: string, subject: PanelSubject | null, options: PlaceOptions = {}): PanelInstance | null {
    const info = registry.info(type);
    return info ? place(type, info, subject, options) : null;
  }

  function openContextBeside(contextId: string): PanelInstance {
    return place("context", contextInfo(), contextSubject(contextId), { another: true });
  }

  function groupShowing(groupId: string, contextId: string): PanelInstance | undefined {
    if (!dock) return undefined;
    const w = ws();
    return dock
      .panelsIn(groupId)
      .map((id) => w.instances[id])
      .find((p) => p !== undefined && contextOfPanel(p) === contextId);
  }

  function dockDropTarget(contextId: string, screenX: number, screenY: number): DockDropTarget | null {
    if (!dock) return null;
    const type = registry.get("context");
    const spot = dock.dropAt(screenX, screenY, type?.minWidth ?? kDefaultMinWidth, type?.minHeight ?? kDefaultMinHeight);
    if (!spot) return null;
    const open = spot.zone === "center" && groupShowing(spot.groupId, contextId) !== undefined;
    return { groupId: spot.groupId, zone: spot.zone, rect: spot.rect, open };
  }

  function dropContextOnDock(contextId: string, drop: DockDrop): void {
    const shown = drop.zone === "center" ? groupShowing(drop.groupId, contextId) : undefined;
    if (shown) {
      revealPanel(shown.id);
      return;
    }
    const placed = placePanel(ws(), "context", contextSubject(contextId), contextInfo(), { another: true });
    commitWorkspace(withPrimaryRole(placed.ws, activeContext()));
    dock?.add(placed.instance, { groupId: drop.groupId, zone: drop.zone });
    dock?.focus(placed.instance.id);
  }

  function closePanel(id: string): boolean {
    const w = ws();
    if (!w.instances[id] || Object.keys(w.instances).length <= 1) return false;
    commitWorkspace(withComposerRole(withPrimaryRole(withPanelClosed(w, id, deps.now()), activeContext())));
    dock?.remove(id);
    return true;
  }

  function panelRemovedByDock(id: string): void {
    const w = ws();
    if (!w.instances[id]) return;
    const closed = withAtLeastOnePanel(withPanelClosed(w, id, deps.now()), contextSeed);
    const next = withComposerRole(withPrimaryRole(closed, activeContext()));
    commitWorkspace(next);
    // When that was the last panel, the fresh one must appear in the dock too.
    addMissingToDock(next);
  }

  function reopenClosedPanel(): boolean {
    const reopened = withPanelReopened(ws());
    if (!reopened) return false;
    commitWorkspace(withPrimaryRole(reopened.ws, activeContext()));
    dock?.add(reopened.instance);
    dock?.focus(reopened.instance.id);
    return true;
  }

  function setPanelCollapsed(id: string, collapsed: boolean): boolean {
    return dock ? dock.setCollapsed(id, collapsed) : false;
  }

  function togglePanelMaximized(id?: string): void {
    dock?.toggleMaximize(id);
  }

  function revealPanel(id: string): void {
    if (!dock) return;
    if (dock.isCollapsed(id)) dock.setCollapsed(id, false);
    dock.focus(id);
  }

  function cyclePanels(step: number): void {
    dock?.cycle(step);
  }

  function closeActivePanel(): boolean {
    const id = dock?.activeId() ?? null;
    return id === null ? false : closePanel(id);
  }

  function followActiveContext(contextId: string | null): void {
    if (!loaded()) return;
    const w = ws();
    const following = withPrimaryFollowing(w, contextId);
    if (following.ws !== w) {
      commitWorkspace(following.ws);
      for (const id of following.removed) dock?.remove(id);
      if (following.added) dock?.add(following.added);
    }
    revealPrimaryPanel();
  }

  function revealPrimaryPanel(): void {
    if (!loaded()) return;
    const primary = rolePanel(ws(), "primary");
    if (!primary) {
      const active = activeContext();
      if (active !== null) followActiveContext(active);
      return;
    }
    if (dock?.isCollapsed(primary.id)) dock.setCollapsed(primary.id, false);
  }

  function panelShowingContext(contextId: string): PanelInstance | undefined {
    const w = ws();
    const primary = rolePanel(w, "primary");
    if (primary && contextOfPanel(primary) === contextId) return primary;
    return Object.values(w.instances).find((p) => contextOfPanel(p) === contextId);
  }

  function sendFocusLater(): void {
    deps.nextFrame(deps.sendFocusComposer);
  }

  function moveComposerTo(id: string): void {
    const w = ws();
    const panel = w.instances[id];
    if (!panel || panel.type !== "context" || w.roles.composer === id) return;
    const target = contextOfPanel(panel);
    if (target === null) return;
    const current = rolePanel(w, "composer");
    const source = current ? contextOfPanel(current) : null;
    if (source !== null && source !== target) {
      const storage = deps.storage();
      const drafts = mergeComposerDrafts(readDraft(draftKey(source), storage), readDraft(draftKey(target), storage));
      writeDraft(draftKey(source), drafts.from, storage);
      writeDraft(draftKey(target), drafts.to, storage);
      if (drafts.merged) deps.toast.info(kMergedDraftNotice);
    }
    deps.showComposer();
    commitWorkspace(withRole(w, "composer", id));
    revealPanel(id);
    sendFocusLater();
  }

  function focusComposer(): ComposerPlace | null {
    const panel = rolePanel(ws(), "composer");
    const context = panel ? contextOfPanel(panel) : null;
    if (!panel || context === null) return null;
    deps.showComposer();
    revealPanel(panel.id);
    sendFocusLater();
    return { context, panel: panel.id };
  }

  function patchPanelState(id: string, patch: PanelState): void {
    const w = ws();
    if (!w.instances[id]) return;
    const next = withPanelState(w, id, patch);
    if (next !== w) commitWorkspace(next);
  }

  function readerOn(id: string): boolean {
    return ws().instances[id]?.state.reader === true;
  }

  function setReaderMode(id: string, on: boolean): void {
    if (readerOn(id) !== on) patchPanelState(id, { reader: on });
  }

  function closePanelsOfSubject(test: (subject: PanelSubject) => boolean, notify = true): void {
    const before = ws();
    let w = before;
    const primary = rolePanel(w, "primary");
    if (primary?.subject && test(primary.subject)) w = withPanelSubject(w, primary.id, null);
    const { ws: without, dropped } = withoutSubjects(w, test, contextSeed);
    const next = withComposerRole(without);
    if (next === before) return;
    commitWorkspace(next);
    for (const panel of dropped) dock?.remove(panel.id);
    addMissingToDock(next);
    if (notify && dropped.length > 0)
      deps.toast.info(dropped.length === 1 ? kOneDeletedNotice : manyDeletedNotice(dropped.length));
  }

  function setSidebar(change: SidebarChange): void {
    const w = ws();
    const visible = change.visible ?? w.sidebar.visible;
    const width = change.width === undefined ? w.sidebar.width : clampSidebarWidth(change.width);
    if (visible === w.sidebar.visible && width === w.sidebar.width) return;
    commitWorkspace({ ...w, sidebar: { visible, width } });
  }

  function toggleSidebar(): void {
    setSidebar({ visible: !ws().sidebar.visible });
  }

  return {
    loadWorkspaceStore,
    commitWorkspace,
    attachDock,
    detachDock,
    scheduleWorkspaceSave,
    setDockState,
    workspaceSnapshot,
    openPanel,
    openContextBeside,
    dockDropTarget,
    dropContextOnDock,
    closePanel,
    panelRemovedByDock,
    reopenClosedPanel,
    setPanelCollapsed,
    togglePanelMaximized,
    revealPanel,
    cyclePanels,
    closeActivePanel,
    followActiveContext,
    revealPrimaryPanel,
    panelShowingContext,
    moveComposerTo,
    focusComposer,
    patchPanelState,
    readerOn,
    setReaderMode,
    closePanelsOfSubject,
    setSidebar,
    toggleSidebar,
  };
}

export type WorkspaceController = ReturnType<typeof createWorkspaceController>;

function nextAnimationFrame(run: () => void): void {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => run());
  else setTimeout(run, 0);
}

function dispatchFocusComposer(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new CustomEvent(kFocusComposerEvent));
}

export const workspaceController: WorkspaceController = createWorkspaceController({
  store: workspaceStore,
  registry: panelRegistry,
  ui: uiStore,
  storage: browserStorage,
  toast: pageToast,
  registerFlusher: registerPageFlusher,
  showComposer: () => setComposerHidden(false),
  nextFrame: nextAnimationFrame,
  sendFocusComposer: dispatchFocusComposer,
  now: () => Date.now(),
});

// The Reader marks are part of each context panel's saved state.
readingMarks.subscribe(() => workspaceController.scheduleWorkspaceSave());

export const {
  loadWorkspaceStore,
  commitWorkspace,
  attachDock,
  detachDock,
  scheduleWorkspaceSave,
  setDockState,
  workspaceSnapshot,
  openPanel,
  openContextBeside,
  dockDropTarget,
  dropContextOnDock,
  closePanel,
  panelRemovedByDock,
  reopenClosedPanel,
  setPanelCollapsed,
  togglePanelMaximized,
  revealPanel,
  cyclePanels,
  closeActivePanel,
  followActiveContext,
  revealPrimaryPanel,
  panelShowingContext,
  moveComposerTo,
  focusComposer,
  patchPanelState,
  readerOn,
  setReaderMode,
  closePanelsOfSubject,
  setSidebar,
  toggleSidebar,
} = workspaceController;
