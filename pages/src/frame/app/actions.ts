// The page actions bound to the real page: the one UI store, data store, command client and workspace.
import { CommandClient } from "../commands/commandClient";
import { dataStore } from "../store/dataStore";
import { flushAll } from "../store/flushRegistry";
import { toast } from "../ui/toast";
import { uiStore } from "../ui/uiStore";
import { connectStreamsToPages } from "../sessions/streamWiring";
import { closePanelsOfSubject, revealPrimaryPanel, setSidebar, toggleSidebar } from "../workspace/workspaceController";
import { kFocusComposerEvent } from "./appEvents";
import { createPageActions } from "./pageActions";

export const pageActions = createPageActions({
  ui: uiStore,
  data: dataStore,
  commands: CommandClient,
  flushAll,
  toast,
  workspace: { revealPrimaryPanel, toggleSidebar, setSidebar },
  sendFocusComposer: () => window.dispatchEvent(new CustomEvent(kFocusComposerEvent)),
});

export const {
  setView,
  toggleContextList,
  switchContext,
  leaveArchivedContext,
  archiveContext,
  removeContext,
  moveToFolder,
  openLinkedItem,
  withErrorToast,
} = pageActions;

// A stream whose context is gone leaves the active context and closes the panels showing it.
connectStreamsToPages({
  clearActiveContext: () => void switchContext(null),
  closePanelsOfSubject: (contextId) =>
    closePanelsOfSubject((subject) => subject.kind === "context" && subject.id === contextId),
});
