// What nearly every view of the main page needs at once: contexts, folders, the Inbox count
// and the reload stamps. Filled at start-up and kept current by the change feed; views only read.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { CommandClient } from "../commands/commandClient";
import { mergeSummaries, type ContextSummary } from "./mergeSummaries";

export type { ContextSummary } from "./mergeSummaries";

export interface Folder {
  id: string;
  parent_id?: string | null;
  name: string;
  created_at: number;
  updated_at: number;
  archived_at?: number | null;
  [field: string]: unknown;
}

/** Counters that only grow; a view reloads when the one it watches changes. */
export interface Stamps {
  inbox: number;
  knowledge: number;
  archive: number;
}

export type StampFlags = Partial<Record<keyof Stamps, boolean>>;

export interface DataState {
  contexts: ContextSummary[];
  folders: Folder[];
  inboxCount: number;
  loaded: boolean;
  stamps: Stamps;
  refresh(): Promise<void>;
  refreshSummaries(ids: string[]): Promise<void>;
  refreshContexts(): Promise<void>;
  refreshFolders(): Promise<void>;
  refreshInbox(): Promise<void>;
  touch(flags: StampFlags): void;
}

/** The commands the store reads through. */
export interface DataCommands {
  context: {
    list(filter?: unknown): Promise<unknown>;
    summaries(ids: string[]): Promise<unknown>;
  };
  folder: { list(): Promise<unknown> };
  capture: { inboxCount(): Promise<number> };
}

export type DataStore = StoreApi<DataState>;

export function createDataStore(commands: DataCommands = CommandClient): DataStore {
  const listContexts = async () => (await commands.context.list({})) as ContextSummary[];
  const listFolders = async () => (await commands.folder.list()) as Folder[];

  return createStore<DataState>()((set, get) => ({
    contexts: [],
    folders: [],
    inboxCount: 0,
    loaded: false,
    stamps: { inbox: 0, knowledge: 0, archive: 0 },

    async refresh() {
      const [contexts, folders, inboxCount] = await Promise.all([
        listContexts(),
        listFolders(),
        commands.capture.inboxCount(),
      ]);
      const { inbox, knowledge, archive } = get().stamps;
      set({
        contexts,
        folders,
        inboxCount,
        loaded: true,
        stamps: { inbox: inbox + 1, knowledge: knowledge + 1, archive: archive + 1 },
      });
    },

    async refreshSummaries(ids) {
      if (ids.length === 0) return;
      const returned = (await commands.context.summaries(ids)) as ContextSummary[];
      // Merge into the list as it is now, not as it was when asked.
      const current = get().contexts;
      const merged = mergeSummaries(current, ids, returned);
      if (merged !== current) set({ contexts: merged });
    },

    async refreshContexts() {
      set({ contexts: await listContexts() });
    },

    async refreshFolders() {
      set({ folders: await listFolders() });
    },

    async refreshInbox() {
      const inboxCount = await commands.capture.inboxCount();
      if (inboxCount !== get().inboxCount) set({ inboxCount });
    },

    touch(flags) {
      if (!flags.inbox && !flags.knowledge && !flags.archive) return;
      const stamps = get().stamps;
      set({
        stamps: {
          inbox: stamps.inbox + (flags.inbox ? 1 : 0),
          knowledge: stamps.knowledge + (flags.knowledge ? 1 : 0),
          archive: stamps.archive + (flags.archive ? 1 : 0),
        },
      });
    },
  }));
}

/** The main page's one data store. */
export const dataStore: DataStore = createDataStore();

export function useDataStore<T>(selector: (state: DataState) => T): T {
  return useStore(dataStore, selector);
}
