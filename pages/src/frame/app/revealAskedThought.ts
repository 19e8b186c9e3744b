// The main window's side of a thought the capture bar asked to show: once the primary panel
// shows the thought's context, the thought is brought into view there as the notebooks do it
// (the window loads around it, it is scrolled to the middle and flashed), its branch opened.
import type { EntryThreadsReply } from "../stream/types";
import { thoughtPlace } from "../stream/thoughtPlace";

export interface AskedRevealDeps {
  /** The thought asked for in this context, taken so it is shown once; null when none is. */
  take(contextId: string): string | null;
  threads(ids: string[]): Promise<unknown>;
  openBranches(ids: readonly string[]): void;
  primaryPanel(): string | null;
  reveal(panel: string, contextId: string, entryId: string, cursor: string): void;
}

export function createAskedReveal(deps: AskedRevealDeps): (contextId: string) => Promise<boolean> {
  return async (contextId) => {
    const entryId = deps.take(contextId);
    if (entryId === null) return false;
    let reply: EntryThreadsReply | undefined;
    try {
      reply = (await deps.threads([entryId])) as EntryThreadsReply;
    } catch {
      // The switch itself happened; only the thought cannot be found to show.
      return false;
    }
    const place = thoughtPlace(reply, entryId);
    const panel = deps.primaryPanel();
    if (!place || panel === null) return false;
    if (place.ancestors.length > 0) deps.openBranches(place.ancestors);
    deps.reveal(panel, contextId, entryId, place.rootCursor);
    return true;
  };
}
