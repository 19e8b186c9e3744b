// The reads every stream makes through the program, shared by the live session and the panel streams.
import { CommandClient } from "../commands/commandClient";
import { dataStore } from "../store/dataStore";
import type { EntryThreadsReply, StreamPageReply } from "../stream/types";
import { toast } from "../ui/toast";

/** A context's head as the streams read it: what they look at of its parent, children and links. */
export interface ContextHead {
  parent?: { id: string } | null;
  children?: { id: string }[];
  links?: { link: { from_id: string; to_id: string } }[];
  [key: string]: unknown;
}

export function streamReads() {
  return {
    head: (id: string) => CommandClient.context.head(id) as Promise<ContextHead>,
    page: (query: unknown) => CommandClient.entry.page(query) as Promise<StreamPageReply>,
    threads: (ids: string[]) => CommandClient.entry.threads(ids) as Promise<EntryThreadsReply>,
    showError: (text: string) => toast.error(text),
    childrenOf: (id: string): Iterable<string> =>
      dataStore
        .getState()
        .contexts.filter((c) => c.parent_id === id)
        .map((c) => c.id),
  };
}
