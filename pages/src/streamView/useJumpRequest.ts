// A context panel's stream takes the jump request meant for it: it loads the stream around the
// thread's root, shows the thought, and clears the request (unless a newer one came meanwhile).
import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { jumpRequests as pageJumps, type JumpRequests } from "../notebookPickers/jumpRequests";
import type { StreamActions } from "../sessions/streamSessions";

export function showEntryInPanel(panelId: string, entryId: string): void {
  const panel = document.querySelector(`[data-panel-view="${CSS.escape(panelId)}"]`);
  panel?.querySelector(`[data-entry="${CSS.escape(entryId)}"]`)?.scrollIntoView?.({ block: "center" });
}

export function useJumpRequest(
  contextId: string,
  panelId: string,
  actions: Pick<StreamActions, "jumpAround">,
  requests: JumpRequests = pageJumps,
  show: (panelId: string, entryId: string) => void = showEntryInPanel,
): void {
  const request = useStore(requests.store, (s) => s.request);
  // Clearing the request draws the stream again; only going away stops showing the thought.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (!request || request.contextId !== contextId || request.panel !== panelId) return;
    requests.clear(request.n);
    void Promise.resolve(actions.jumpAround(request.cursor)).then(() => {
      if (mounted.current) requestAnimationFrame(() => show(panelId, request.entryId));
    });
  }, [request, contextId, panelId, actions, requests, show]);
}
