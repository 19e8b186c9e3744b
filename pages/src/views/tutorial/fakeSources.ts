// Watcher sources made of fresh stores, for tests that drive the tour by hand.
import { createStore } from "zustand/vanilla";
import type { ChangeEvent } from "../../frame/changes/changeTypes";
import type { PanelStreamState } from "../../frame/sessions/panelStreams";
import type { StreamSessionState } from "../../frame/sessions/streamSessions";
import { createDataStore } from "../../frame/store/dataStore";
import { createUiStore } from "../../frame/ui/uiStore";
import type { ReadingMark } from "../../frame/workspace/readingMarks";
import { createWorkspaceStore } from "../../frame/workspace/workspaceStore";
import type { PromptBuilderSource, WatcherSources } from "./watcher";

type Listener = (events: ChangeEvent[], overflow: boolean) => void;

export function fakeSources(listNotebooks: () => Promise<unknown> = async () => [], prompt: PromptBuilderSource | null = null) {
  const listeners: Listener[] = [];
  const sources: WatcherSources = {
    ui: createUiStore(),
    data: createDataStore({} as never),
    workspace: createWorkspaceStore(),
    readingMarks: createStore<{ marks: Record<string, ReadingMark> }>(() => ({ marks: {} })),
    branches: createStore(() => ({ version: 0 })),
    mainStream: createStore<StreamSessionState>(() => ({ session: null })),
    panelStreams: createStore<PanelStreamState>(() => ({ streams: {} })),
    prompt,
    onChanges: (l) => {
      listeners.push(l);
      return () => void listeners.splice(listeners.indexOf(l), 1);
    },
    listNotebooks,
    events: new EventTarget(),
  };
  const changes = (events: ChangeEvent[]) => [...listeners].forEach((l) => l(events, false));
  return { sources, listeners, changes };
}
