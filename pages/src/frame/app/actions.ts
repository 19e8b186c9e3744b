// The page actions bound to the real page: the one UI store, data store, command client and workspace.
import { CommandClient } from "../commands/commandClient";
import { dataStore } from "../store/dataStore";
import { flushAll } from "../store/flushRegistry";
import { toast } from "../ui/toast";
import { uiStore } from "../ui/uiStore";
import { connectStreamsToPages } from "../sessions/streamWiring";
import {
  closePanelsOfSubject,
  kFocusComposerEvent,
  revealPrimaryPanel,
  setSidebar,
  toggleSidebar,
} from "../workspace/workspaceController";
import { createPageActions } from "./pageActions";

export const pageActions = createPageActions({
  ui: uiStore,
  data: dataStore,
  commands: CommandClient,
  flushAll,
  toast,
  // Looked up at each call: this module can be evaluated before the workspace
  // controller's (the two import each other through the panels), and a function
  // taken now would be undefined.
  workspace: {
    revealPrimaryPanel: () => revealPrimaryPanel(),
    toggleSidebar: () => toggleSidebar(),
    setSidebar: (change) => setSidebar(change),
  },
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
