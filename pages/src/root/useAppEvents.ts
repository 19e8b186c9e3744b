// The app-wide wiring bound to the real page; mounted once by the main window's app root.
import { useEffect } from "react";
import { applyAppearance } from "../frame/appearance/shared";
import { runZoomAction, zoomActionForKey } from "../frame/appearance/mainPage";
import { listen } from "../frame/bridge/bridge";
import { CommandClient } from "../frame/commands/commandClient";
import { effectiveShortcuts, dispatchRegisteredShortcut } from "../views/settings";
import { dataStore } from "../frame/store/dataStore";
import { answerFlushRequest, flushAll } from "../frame/store/flushRegistry";
import { errorText, toast } from "../frame/ui/toast";
import { uiStore } from "../frame/ui/uiStore";
import {
  closeActivePanel,
  cyclePanels,
  readerOn,
  reopenClosedPanel,
  revealPrimaryPanel,
  setReaderMode,
  setSidebar,
  toggleSidebar,
  togglePanelMaximized,
} from "../frame/workspace/workspaceController";
import { workspaceStore } from "../frame/workspace/workspaceStore";
import { wireAppEvents, type AppEventsDeps, type SettingsReply, type WorkspaceOps } from "../frame/app/appEvents";
import { changeFeed, startSync } from "../frame/app/pageSync";
import { flushOpenBranches } from "../frame/app/thoughtServices";
import { createAskedReveal } from "../frame/app/revealAskedThought";
import { openBranches } from "../frame/stream/openBranches";
import { requestReveal } from "../frame/stream/revealRequests";
import { kRevealAskKey, takeRevealAsk } from "../frame/ui/revealAsk";

const revealAskedThought = createAskedReveal({
  take: (contextId) => takeRevealAsk(contextId),
  threads: (ids) => CommandClient.entry.threads(ids),
  openBranches: (ids) => openBranches.openFromOutside(ids),
  primaryPanel: () => workspaceStore.getState().ws.roles.primary ?? null,
  reveal: (panel, contextId, entryId, cursor) => void requestReveal(panel, contextId, entryId, cursor),
});

const workspace: WorkspaceOps = {
  activeId: () => workspaceStore.getState().activeId,
  isContextPanel: (id) => workspaceStore.getState().ws.instances[id]?.type === "context",
  readerOn,
  setReaderMode,
  cyclePanels,
  toggleSidebar,
  showSidebar: () => setSidebar({ visible: true }),
  closeActivePanel,
  reopenClosedPanel,
  togglePanelMaximized: () => togglePanelMaximized(),
  revealPrimaryPanel,
};

function pageDeps(): AppEventsDeps {
  return {
    listen,
    feed: changeFeed,
    startSync,
    getSettings: () => CommandClient.settings.get() as Promise<SettingsReply | null>,
    contextIds: () => dataStore.getState().contexts.map((c) => c.id),
    ui: uiStore,
    toast,
    errorText,
    applyAppearance: () => applyAppearance(),
    flushAll,
    answerFlushRequest,
    flushOpenBranches,
    showBar: (mode) => CommandClient.ui.showBar(mode),
    zoomActionForKey,
    runZoomAction,
    shortcutBindings: () => effectiveShortcuts(),
    dispatchRegisteredShortcut,
    workspace,
    target: window,
    activeElement: () => document.activeElement,
    nextFrame: (run) => void requestAnimationFrame(() => run()),
    revealAskedThought: (contextId) => void revealAskedThought(contextId),
    revealAskKey: kRevealAskKey,
  };
}

export function useAppEvents(): void {
  useEffect(() => wireAppEvents(pageDeps()), []);
}
