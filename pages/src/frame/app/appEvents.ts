// The main page's ties to the program for its whole life: the program's events, the start-up
// that retries until the program is ready, focus catch-up, saving on unload, and the
// app-wide keys. Everything it touches comes in through `AppEventsDeps`.
import type { ZoomAction } from "../appearance/zoom";
import type { ChangeBatch } from "../changes/changeTypes";
import type { Toaster } from "../ui/toast";
import type { UiStore, View } from "../ui/uiStore";
import { isTypingField } from "./typingField";

export const kStartRetryMs = 200;
export const kLastStartAttempt = 60;
export const kFocusComposerEvent = "mor:focus-composer";

export type Unlisten = () => void;

/** What the registered-shortcut dispatcher is given with each key press. */
export interface AppShortcutContext<Bindings = unknown> {
  bindings: Bindings;
  blocked: boolean;
  activePanel: string | null;
  canRead(panelId: string): boolean;
  readerOn(panelId: string): boolean;
  setReader(panelId: string, on: boolean): void;
  cyclePanel(direction: number): void;
}

/** The dock and sidebar operations the keys and events use. */
export interface WorkspaceOps {
  activeId(): string | null;
  isContextPanel(panelId: string): boolean;
  readerOn(panelId: string): boolean;
  setReaderMode(panelId: string, on: boolean): void;
  cyclePanels(step: number): void;
  toggleSidebar(): void;
  showSidebar(): void;
  closeActivePanel(): unknown;
  reopenClosedPanel(): unknown;
  togglePanelMaximized(): void;
  revealPrimaryPanel(): void;
}

export interface SettingsReply {
  active_context_id?: string | null;
  capture_error?: string | null;
  switch_error?: string | null;
}

export interface ChangeSink {
  push(batch: ChangeBatch): void;
  catchUp(): Promise<void>;
}

type WindowEvents = Pick<Window, "addEventListener" | "removeEventListener" | "dispatchEvent">;

export interface AppEventsDeps {
  listen(event: string, cb: (payload: unknown) => void): Unlisten | Promise<Unlisten>;
  feed: ChangeSink;
  startSync(): Promise<void>;
  getSettings(): Promise<SettingsReply | null>;
  contextIds(): readonly string[];
  ui: UiStore;
  toast: Toaster;
  errorText(value: unknown): string;
  applyAppearance(): void;
  flushAll(): Promise<unknown>;
  answerFlushRequest(id: number): Promise<void>;
  flushOpenBranches(): void;
  showBar(mode: string): Promise<unknown>;
  zoomActionForKey(e: KeyboardEvent): ZoomAction | undefined;
  runZoomAction(action: ZoomAction): unknown;
  shortcutBindings(): unknown;
  dispatchRegisteredShortcut(e: KeyboardEvent, context: AppShortcutContext): boolean;
  workspace: WorkspaceOps;
  target: WindowEvents;
  activeElement(): Element | null;
  nextFrame(run: () => void): void;
  /** Brings into view a thought the capture bar asked to show in `contextId`, if it asked. */
  revealAskedThought(contextId: string): void;
  /** The storage key of that ask: a change to it may come after the switch itself. */
  revealAskKey: string;
}

const kViewKeys: Record<string, View> = { "1": "working", "2": "inbox", "3": "knowledge", "4": "archive" };

const ignore = () => {};

/** Starts everything; the returned function stops it all. */
export function wireAppEvents(deps: AppEventsDeps): () => void {
  let stopped = false;
  let retry: ReturnType<typeof setTimeout> | undefined;

  deps.applyAppearance();

  const onChanged = (payload: unknown) => deps.feed.push(payload as ChangeBatch);
  const onActiveChanged = (payload: unknown) => {
    if (typeof payload !== "string") return;
    deps.ui.setState({ contextId: payload, view: "working" });
    deps.workspace.revealPrimaryPanel();
    deps.revealAskedThought(payload);
    deps.nextFrame(() => {
      deps.target.dispatchEvent(new CustomEvent(kFocusComposerEvent, { detail: { auto: true } }));
    });
  };
  const onMainHidden = () => {
    deps.flushAll().catch(ignore);
  };
  const onFlush = (payload: unknown) => {
    const id = (payload as { id?: unknown } | null)?.id;
    if (typeof id === "number") deps.answerFlushRequest(id).catch(ignore);
  };

  // All four at once; a registration that fails fails every start-up attempt.
  const registrations = (
    [
      ["mor://changed", onChanged],
      ["mor://active-changed", onActiveChanged],
      ["mor://main-hidden", onMainHidden],
      ["mor://flush", onFlush],
    ] as const
  ).map(([event, cb]) => {
    try {
      return Promise.resolve(deps.listen(event, cb));
    } catch (thrown) {
      return Promise.reject(thrown);
    }
  });
  const registered = Promise.all(registrations);
  registered.catch(ignore);

  async function attemptStart(): Promise<void> {
    await deps.startSync();
    await registered;
    const reply = (await deps.getSettings()) ?? {};
    if (stopped) return;
    const remembered = reply.active_context_id;
    if (
      typeof remembered === "string" &&
      deps.contextIds().includes(remembered) &&
      deps.ui.getState().contextId === null
    )
      deps.ui.setState({ contextId: remembered });
    if (reply.capture_error) deps.toast.error(reply.capture_error);
    else if (reply.switch_error) deps.toast.error(reply.switch_error);
  }

  function start(attempt: number): void {
    attemptStart().catch((failure: unknown) => {
      if (stopped) return;
      if (attempt >= kLastStartAttempt) {
        deps.toast.error(deps.errorText(failure));
        return;
      }
      retry = setTimeout(() => start(attempt + 1), kStartRetryMs);
    });
  }
  start(0);

  const onFocus = () => {
    deps.applyAppearance();
    deps.feed.catchUp().catch(ignore);
  };
  const onUnload = () => {
    deps.flushOpenBranches();
    deps.flushAll().catch(ignore);
  };
  const onKey = (e: KeyboardEvent) => handleAppKey(deps, e);
  const onStorage = (e: Event) => {
    const { key, newValue } = e as StorageEvent;
    const shown = deps.ui.getState().contextId;
    if (key === deps.revealAskKey && newValue !== null && shown !== null) deps.revealAskedThought(shown);
  };

  deps.target.addEventListener("focus", onFocus);
  deps.target.addEventListener("storage", onStorage);
  deps.target.addEventListener("beforeunload", onUnload);
  deps.target.addEventListener("keydown", onKey);

  return () => {
    if (stopped) return;
    stopped = true;
    if (retry !== undefined) clearTimeout(retry);
    for (const registration of registrations) registration.then((unlisten) => unlisten(), ignore);
    deps.target.removeEventListener("focus", onFocus);
    deps.target.removeEventListener("storage", onStorage);
    deps.target.removeEventListener("beforeunload", onUnload);
    deps.target.removeEventListener("keydown", onKey);
  };
}

function blurFocused(deps: AppEventsDeps): void {
  const focused = deps.activeElement();
  if (focused && "blur" in focused && typeof focused.blur === "function") focused.blur();
}

/** A fresh record for the registered-shortcut dispatcher. */
export function appShortcutContext(deps: AppEventsDeps): AppShortcutContext {
  const ui = deps.ui.getState();
  const ws = deps.workspace;
  return {
    bindings: deps.shortcutBindings(),
    blocked: ui.dialog !== null || ui.view !== "working",
    activePanel: ws.activeId(),
    canRead: (panelId) => ws.isContextPanel(panelId),
    readerOn: (panelId) => ws.readerOn(panelId),
    setReader(panelId, on) {
      ws.setReaderMode(panelId, on);
      // The Reader's keys must not go on typing into the field that had the focus.
      if (on && isTypingField(deps.activeElement())) blurFocused(deps);
    },
    cyclePanel(direction) {
      ws.cyclePanels(direction);
      // The dock focuses the new panel's content, and may do so again a frame later.
      blurFocused(deps);
      deps.nextFrame(() => blurFocused(deps));
    },
  };
}

/** The app-wide keys; the first rule that takes the key ends it. */
export function handleAppKey(deps: AppEventsDeps, e: KeyboardEvent): void {
  const zoom = deps.zoomActionForKey(e);
  if (zoom) {
    e.preventDefault();
    e.stopPropagation();
    deps.runZoomAction(zoom);
    return;
  }
  if (deps.dispatchRegisteredShortcut(e, appShortcutContext(deps))) {
    e.preventDefault();
    e.stopPropagation();
    return;
  }
  const ui = deps.ui.getState();
  const dialogOpen = ui.dialog !== null;
  const working = ui.view === "working";
  const ws = deps.workspace;

  if (e.key === "F6" && !e.ctrlKey && !e.altKey && !e.metaKey) {
    if (dialogOpen || !working) return;
    e.preventDefault();
    ws.cyclePanels(e.shiftKey ? -1 : 1);
    return;
  }
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
  const key = e.key.toLowerCase();
  const shift = e.shiftKey;

  if (!dialogOpen && (key === "b" || key === "w" || (shift && (key === "t" || key === "m")))) {
    e.preventDefault();
    if (key === "b" && !shift) {
      if (working) ws.toggleSidebar();
      else {
        deps.ui.setState({ view: "working" });
        ws.showSidebar();
      }
    } else if (key === "w" && !shift) {
      if (working) ws.closeActivePanel();
    } else if (key === "t") {
      deps.ui.setState({ view: "working" });
      ws.reopenClosedPanel();
    } else if (key === "m") {
      if (working) ws.togglePanelMaximized();
    }
    return;
  }
  // From here the keys act even while a dialog is open.
  const barMode = key === "k" ? "switch" : key === "n" && !shift ? "new" : key === "s" ? "checkpoint" : undefined;
  if (barMode) {
    e.preventDefault();
    deps.showBar(barMode).catch(ignore);
    return;
  }
  const view = kViewKeys[key];
  if (view) {
    e.preventDefault();
    deps.ui.setState({ view });
    return;
  }
  if (key === ",") {
    e.preventDefault();
    ui.openDialog({ type: "settings" });
  }
}
