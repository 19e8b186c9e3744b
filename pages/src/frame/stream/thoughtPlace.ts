// Where a thought sits in its stream, for bringing it into view: the cursor of its thread's
// root (the window loads around it) and the thoughts above it, whose branches must be open.
import { entryCursor } from "./compare";
import type { EntryThreadsReply } from "./types";

export interface ThoughtPlace {
  rootCursor: string;
  /** Its parent first, then the parent's parent, up to the root. */
  ancestors: string[];
}

/** The place of `id` in the reply of `entry_threads`, or null when the reply does not hold it. */
export function thoughtPlace(reply: EntryThreadsReply | undefined | null, id: string): ThoughtPlace | null {
  const thread = reply?.threads?.find((t) => t.entries.some((e) => e.id === id));
  const root = thread?.entries.find((e) => e.id === thread.root_id);
  if (!thread || !root) return null;
  const byId = new Map(thread.entries.map((e) => [e.id, e]));
  const ancestors: string[] = [];
  let at = byId.get(id)?.parent_id ?? null;
  while (at !== null && byId.has(at) && !ancestors.includes(at)) {
    ancestors.push(at);
    at = byId.get(at)!.parent_id;
  }
  return { rootCursor: entryCursor(root), ancestors };
}
