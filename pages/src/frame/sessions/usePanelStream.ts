// A secondary context panel's hold on its own stream.
import { useEffect, useMemo } from "react";
import { useStore } from "zustand";
import { panelStreamKey, panelStreams, type PanelStream, type PanelStreams } from "./panelStreams";
import type { StreamActions } from "./streamSessions";

export interface PanelStreamView {
  stream: PanelStream | null;
  /** The same keys as the live session's actions, so the stream list takes either. */
  actions: StreamActions;
}

export function panelActionsFor(streams: PanelStreams, contextId: string, panelId: string): StreamActions {
  const a = streams.panelStreamActions;
  return {
    setFilter: (filter) => a.setFilter(contextId, panelId, filter),
    loadOlder: () => a.loadOlder(contextId, panelId),
    loadNewer: () => a.loadNewer(contextId, panelId),
    jumpLatest: () => a.jumpLatest(contextId, panelId),
    trimOldest: () => a.trimOldest(contextId, panelId),
    jumpAround: (cursor) => a.jumpAround(contextId, panelId, cursor),
  };
}

export function usePanelStream(
  contextId: string,
  panelId: string,
  streams: PanelStreams = panelStreams,
): PanelStreamView {
  useEffect(() => streams.watchPanelStream(contextId, panelId), [streams, contextId, panelId]);
  const key = panelStreamKey(contextId, panelId);
  const stream = useStore(streams.store, (s) => s.streams[key]) ?? null;
  const actions = useMemo(() => panelActionsFor(streams, contextId, panelId), [streams, contextId, panelId]);
  return { stream, actions };
}
