// A stream source's operations for tests and benchmarks, each made by `make` (a spy, or nothing).
import type { StreamActions } from "../sessions/streamSessions";

export function streamActionsOf(make: () => (...args: never[]) => unknown): StreamActions {
  return {
    setFilter: make(),
    loadOlder: make(),
    loadNewer: make(),
    jumpLatest: make(),
    trimOldest: make(),
    jumpAround: make(),
  } as unknown as StreamActions;
}
