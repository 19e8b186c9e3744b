// The reads every stream makes through the program, shared by the live session and the panel streams.
import { CommandClient } from "../commands/commandClient";
import { dataStore } from "../store/dataStore";
import type { EntryThreadsReply, StreamPageReply } from "../stream/types";
import { toast } from "../ui/toast";
import type { ContextHead } from "./streamSessions";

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
