// Asking a panel's stream to bring one thought into view once its row exists.
import { createStore } from "zustand/vanilla";

export interface RevealRequest {
  contextId: string;
  id: string;
  /** The stream cursor of the thought's root, to load the window around when the row is not there. */
  cursor: string | null;
  n: number;
  panel: string;
  /** How long to wait for the row before loading the window around `cursor`. */
  waitMs: number;
}

interface RevealState {
  requests: Readonly<Record<string, RevealRequest>>;
}

export const revealRequests = createStore<RevealState>(() => ({ requests: {} }));
let counter = 0;

export function requestReveal(panel: string, contextId: string, id: string, cursor: string | null, waitMs = 0): RevealRequest {
  const request = { contextId, id, cursor, n: ++counter, panel, waitMs };
  revealRequests.setState((s) => ({ requests: { ...s.requests, [panel]: request } }));
  return request;
}

/** Clears the panel's request when it is still `n`. */
export function clearReveal(panel: string, n: number): void {
  const now = revealRequests.getState().requests[panel];
  if (!now || now.n !== n) return;
  const requests = { ...revealRequests.getState().requests };
  delete requests[panel];
  revealRequests.setState({ requests });
}
