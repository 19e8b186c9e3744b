// The app-wide wiring bound to the real page; mounted once by the main window's app root.
import { useEffect } from "react";
import { applyAppearance } from "../appearance/shared";
import { runZoomAction, zoomActionForKey } from "../appearance/mainPage";
import { listen } from "../bridge/bridge";
import { CommandClient } from "../commands/commandClient";
import { effectiveShortcuts } from "../settings/shortcutStore";
import { dataStore } from "../store/dataStore";
import { answerFlushRequest, flushAll } from "../store/flushRegistry";
import { errorText, toast } from "../ui/toast";
import { uiStore } from "../ui/uiStore";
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
} from "../workspace/workspaceController";
import { workspaceStore } from "../workspace/workspaceStore";
import { wireAppEvents, type AppEventsDeps, type SettingsReply, type WorkspaceOps } from "./appEvents";
import { changeFeed, startSync } from "./pageSync";
import { dispatchRegisteredShortcut } from "./registeredShortcuts";
import { flushOpenBranches } from "./thoughtServices";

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
  };
}

export function useAppEvents(): void {
  useEffect(() => wireAppEvents(pageDeps()), []);
}
