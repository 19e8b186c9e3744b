// Reader mode asking a row to open its answer box or its box for a thought below.
import { useEffect } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

export interface AddRequest {
  panel: string;
  id: string;
  mode: "child" | "answer";
  n: number;
}

export const addRequests = createStore<{ last: AddRequest | null }>(() => ({ last: null }));
let counter = 0;

export function requestAdd(panel: string, id: string, mode: AddRequest["mode"]): void {
  addRequests.setState({ last: { panel, id, mode, n: ++counter } });
}

/** Runs `open` when a new request names this thought; answers the request's panel. */
export function useAddRequest(id: string, open: (mode: AddRequest["mode"], panel: string) => void): void {
  const last = useStore(addRequests, (s) => (s.last?.id === id ? s.last : null));
  useEffect(() => {
    if (!last) return;
    addRequests.setState({ last: null });
    open(last.mode, last.panel);
    // Each request is answered once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [last?.n]);
}
