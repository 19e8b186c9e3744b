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
import type { WatcherSources } from "./watcher";

export function pageWatcherSources(): WatcherSources {
  return {
    ui: uiStore,
    data: dataStore,
    workspace: workspaceStore,
    readingMarks,
    branches: openBranches.store,
    mainStream: streamSessions.store,
    panelStreams: panelStreams.store,
    prompt: null,
    onChanges,
    listNotebooks: () => CommandClient.exploration.list(""),
    events: window,
  };
}
