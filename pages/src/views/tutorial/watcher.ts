// Turns what happens in the page into the tour's events: the page's stores (view, active
// context, dialogs, panels, Reader marks, open branches, stream filters, the prompt builder),
// the change feed, the notebooks in Knowledge and a few in-page events sent by the views.
import type { StoreApi } from "zustand/vanilla";
import type { ChangeEvent } from "../../frame/changes/changeTypes";
import type { PanelStreamState } from "../../frame/sessions/panelStreams";
import type { StreamFilter, StreamSessionState } from "../../frame/sessions/streamSessions";
import type { DataState } from "../../frame/store/dataStore";
import type { UiState } from "../../frame/ui/uiStore";
import type { WorkspaceState } from "../../frame/workspace/workspaceStore";
import type { ReadingMark } from "../../frame/workspace/readingMarks";
import { eventsFromChanges } from "./eventsFromChanges";
import { watchKnowledge } from "./knowledgeWatch";
import type { NowSnapshot, TutorialEvent } from "./storyTypes";
import {
  kContextDroppedEvent,
  kDraftEditedEvent,
  kKnowledgeSearchedEvent,
  kKnowledgeSourceEvent,
} from "../../frame/ui/pageEvents";

/** What the prompt builder shows the tour: how many thoughts are selected, and the Build prompt actions. */
export interface PromptBuilderSource {
  subscribe(listener: () => void): () => void;
  selected(): number;
  actionIds(): readonly string[];
}

export interface WatcherSources {
  ui: StoreApi<UiState>;
  data: StoreApi<DataState>;
  workspace: StoreApi<WorkspaceState>;
  readingMarks: StoreApi<{ marks: Readonly<Record<string, ReadingMark>> }>;
  branches: StoreApi<{ version: number }>;
  mainStream: StoreApi<StreamSessionState>;
  panelStreams: StoreApi<PanelStreamState>;
  /** Absent while the page has no prompt builder. */
  prompt: PromptBuilderSource | null;
  onChanges(listener: (events: ChangeEvent[], overflow: boolean) => void): () => void;
  listNotebooks(): Promise<unknown>;
  events: EventTarget;
}

export function takeSnapshot(sources: Pick<WatcherSources, "ui" | "data" | "workspace" | "prompt">): NowSnapshot {
  const { view, contextId } = sources.ui.getState();
  const title = contextId === null ? undefined : sources.data.getState().contexts.find((c) => c.id === contextId)?.title;
  const panels = Object.values(sources.workspace.getState().ws.instances);
  const contextPanels = panels.filter((p) => p.type === "context");
  return {
    kind: "now",
    view,
    contextTitle: typeof title === "string" ? title : "",
    reader: contextPanels.some((p) => p.state.reader === true),
    contextPanels: contextPanels.length,
    panels: panels.map((p) => p.type),
    selected: sources.prompt?.selected() ?? 0,
  };
}

const filterText = (filter: StreamFilter | null) => JSON.stringify(filter ?? null);
const panelOfMark = (key: string) => key.slice(0, key.indexOf("|"));

/** Starts following the page; the function it returns stops it, after which no event is given. */
export function startTutorialWatcher(sources: WatcherSources, feed: (event: TutorialEvent) => void): () => void {
  let live = true;
  const emit = (event: TutorialEvent) => {
    if (live) feed(event);
  };
  const snapshot = () => emit(takeSnapshot(sources));
  let lastContextPanel: string | null = null;
  const deleted = new Set<string>();
  const stops: (() => void)[] = [];

  stops.push(
    sources.ui.subscribe((now, before) => {
      if (now.contextId !== before.contextId && now.contextId !== null) {
        const title = sources.data.getState().contexts.find((c) => c.id === now.contextId)?.title;
        emit({ kind: "switched", from: before.contextId, to: now.contextId, title: typeof title === "string" ? title : "" });
      }
      if (now.dialog !== before.dialog && now.dialog !== null && now.dialog.type !== before.dialog?.type)
        emit({ kind: "dialog", type: now.dialog.type });
      if (now.view !== before.view || now.contextId !== before.contextId) snapshot();
    }),
    sources.data.subscribe((now, before) => {
      if (now.contexts !== before.contexts) snapshot();
    }),
    sources.workspace.subscribe((now, before) => {
      if (now.ws.instances !== before.ws.instances) {
        for (const panel of Object.values(now.ws.instances)) {
          if (panel.id in before.ws.instances) continue;
          if (panel.type === "context") lastContextPanel = panel.id;
          emit({ kind: "panel-opened", id: panel.id, type: panel.type });
        }
        snapshot();
      }
      if (now.activeId !== before.activeId && now.activeId !== null)
        emit({ kind: "panel", from: before.activeId, to: now.activeId });
    }),
    sources.readingMarks.subscribe((now, before) => {
      for (const [key, mark] of Object.entries(now.marks)) {
        const old = before.marks[key];
        if (old !== undefined && old.id !== mark.id) emit({ kind: "focus-moved", panel: panelOfMark(key) });
      }
    }),
    sources.branches.subscribe((now, before) => {
      if (now.version !== before.version) emit({ kind: "branch" });
    }),
    sources.mainStream.subscribe((now, before) => {
      const [a, b] = [before.session, now.session];
      if (!a || !b || a.id !== b.id || a.panel !== b.panel) return;
      if (filterText(a.filter) !== filterText(b.filter)) emit({ kind: "filtered", filter: b.filter });
    }),
    sources.panelStreams.subscribe((now, before) => {
      for (const [key, stream] of Object.entries(now.streams)) {
        const old = before.streams[key];
        if (old !== undefined && filterText(old.filter) !== filterText(stream.filter))
          emit({ kind: "filtered", filter: stream.filter });
      }
    }),
  );

  if (sources.prompt) {
    const prompt = sources.prompt;
    let selected = prompt.selected();
    let actions = new Set(prompt.actionIds());
    stops.push(
      prompt.subscribe(() => {
        const nowSelected = prompt.selected();
        const nowActions = prompt.actionIds();
        if (nowSelected !== selected) snapshot();
        if (nowActions.some((id) => !actions.has(id))) emit({ kind: "prompt-action-added" });
        selected = nowSelected;
        actions = new Set(nowActions);
      }),
    );
  }

  const knowledge = watchKnowledge(sources.listNotebooks, () => emit({ kind: "knowledge-added" }));
  stops.push(
    () => knowledge.stop(),
    sources.onChanges((events) => {
      for (const event of eventsFromChanges(events, deleted)) emit(event);
      knowledge.changes(events);
    }),
  );

  const windowEvents: [string, () => TutorialEvent][] = [
    [kContextDroppedEvent, () => ({ kind: "context-dropped", id: lastContextPanel ?? sources.workspace.getState().activeId })],
    [kKnowledgeSearchedEvent, () => ({ kind: "searched" })],
    [kKnowledgeSourceEvent, () => ({ kind: "source-followed" })],
    [kDraftEditedEvent, () => ({ kind: "proposal-changed" })],
  ];
  for (const [name, make] of windowEvents) {
    const listener = () => emit(make());
    sources.events.addEventListener(name, listener);
    stops.push(() => sources.events.removeEventListener(name, listener));
  }

  return () => {
    live = false;
    for (const stop of stops) stop();
  };
}
