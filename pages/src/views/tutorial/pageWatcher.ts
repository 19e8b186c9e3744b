// The watcher's sources in the main page.
import { onChanges } from "../../frame/app/pageSync";
import { CommandClient } from "../../frame/commands/commandClient";
import { panelStreams } from "../../frame/sessions/panelStreams";
import { streamSessions } from "../../frame/sessions/streamSessions";
import { openBranches } from "../../frame/stream/openBranches";
import { dataStore } from "../../frame/store/dataStore";
import { uiStore } from "../../frame/ui/uiStore";
import { readingMarks } from "../../frame/workspace/readingMarks";
import { workspaceStore } from "../../frame/workspace/workspaceStore";
import { promptSelection, promptSettingsStore } from "../promptBuilder";
import type { PromptBuilderSource, WatcherSources } from "./watcher";

// The prompt builder's selection and its suggested actions, as the tour reads them.
const promptSource: PromptBuilderSource = {
  subscribe(listener) {
    const dropSelection = promptSelection.store.subscribe(listener);
    const dropSettings = promptSettingsStore.subscribe(listener);
    return () => {
      dropSelection();
      dropSettings();
    };
  },
  selected: () => promptSelection.store.getState().selected.size,
  actionIds: () => promptSettingsStore.getState().actions.map((a) => a.id),
};

export function pageWatcherSources(): WatcherSources {
  return {
    ui: uiStore,
    data: dataStore,
    workspace: workspaceStore,
    readingMarks,
    branches: openBranches.store,
    mainStream: streamSessions.store,
    panelStreams: panelStreams.store,
    prompt: promptSource,
    onChanges,
    listNotebooks: () => CommandClient.exploration.list(""),
    events: window,
  };
}
