// The one request to show a thought in a context panel's stream. The stream whose context and
// panel match takes it and clears it; a newer request is never cleared by an older one.
import { createStore } from "zustand/vanilla";

export interface JumpRequest {
  contextId: string;
  entryId: string;
  /** The stream cursor of the thread's root. */
  cursor: string;
  n: number;
  panel: string;
}

export interface JumpState {
  request: JumpRequest | null;
}

export function createJumpRequests() {
  const store = createStore<JumpState>(() => ({ request: null }));
  let n = 0;
  return {
    store,
    post(request: Omit<JumpRequest, "n">): JumpRequest {
      const made = { ...request, n: ++n };
      store.setState({ request: made });
      return made;
    },
    clear(n: number): void {
      if (store.getState().request?.n === n) store.setState({ request: null });
    },
  };
}

export type JumpRequests = ReturnType<typeof createJumpRequests>;

export const jumpRequests: JumpRequests = createJumpRequests();
