// Whether a batch of changes touches one context's stream.
import type { ChangeEvent } from "./changeTypes";

type Loaded = (id: string) => boolean;

function eventConcerns(event: ChangeEvent, contextId: string, loaded: Loaded): boolean {
  switch (event.entity) {
    case "context":
      return event.id === contextId || event.id === null || event.parent_id === contextId;
    case "entry":
    case "ref":
    case "checkpoint":
      return (
        event.context_id === contextId ||
        (event.id !== null && loaded(event.id)) ||
        (event.id === null && event.context_id === null)
      );
    case "link":
      return (
        event.ends.length === 0 ||
        event.ends.some((end) => end.id === contextId || end.context_id === contextId || loaded(end.id))
      );
    case "exploration":
    case "exploration_note":
    case "exploration_link":
      if (event.entity === "exploration_note" && event.op === "updated") return false;
      return event.id === null || event.ends.some((end) => end.context_id === contextId || loaded(end.id));
    default:
      return false;
  }
}

export function batchConcerns(
  events: readonly ChangeEvent[],
  overflow: boolean,
  contextId: string,
  loaded: Loaded = () => false,
): boolean {
  return overflow || events.some((event) => eventConcerns(event, contextId, loaded));
}
