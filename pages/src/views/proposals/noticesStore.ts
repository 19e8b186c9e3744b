// The proposal notices shared by the bell, the sidebar's rows and the proposal panels: the new
// proposals, how many are new per context, and the titles the panels' tabs show.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { ProposalListItem, UnreadCount } from "./proposalTypes";

export interface ProposalNoticesState {
  notices: ProposalListItem[];
  /** New proposals per context id; a context that is absent has none. */
  counts: Record<string, number>;
  /** Shown titles of the open proposals, by proposal id. */
  titles: Record<string, string>;
  setTitle(id: string, title: string): void;
}

export type ProposalNoticesStore = StoreApi<ProposalNoticesState>;

export function createProposalNoticesStore(): ProposalNoticesStore {
  return createStore<ProposalNoticesState>()((set, get) => ({
    notices: [],
    counts: {},
    titles: {},
    setTitle(id, title) {
      const { titles } = get();
      if (titles[id] === title) return;
      set({ titles: { ...titles, [id]: title } });
    },
  }));
}

export const proposalNoticesStore: ProposalNoticesStore = createProposalNoticesStore();

export function useProposalNotices<T>(selector: (state: ProposalNoticesState) => T): T {
  return useStore(proposalNoticesStore, selector);
}

export interface NoticeCommands {
  notices(): Promise<unknown>;
  unreadCounts(): Promise<unknown>;
}

// In context id order: the command gives the entries in no order, and an unchanged map must compare equal.
function countsOf(entries: readonly UnreadCount[]): Record<string, number> {
  const counts: Record<string, number> = {};
  const sorted = [...entries].sort((a, b) => (a.context_id < b.context_id ? -1 : a.context_id > b.context_id ? 1 : 0));
  for (const entry of sorted) counts[entry.context_id] = entry.unread;
  return counts;
}

/**
 * Asks for both lists together and puts in only what changed, compared as JSON, so that an
 * unchanged list keeps its identity and redraws nothing. A failure leaves the store as it was.
 */
export async function refreshProposalNotices(store: ProposalNoticesStore, commands: NoticeCommands): Promise<void> {
  let notices: unknown;
  let counted: unknown;
  try {
    [notices, counted] = await Promise.all([commands.notices(), commands.unreadCounts()]);
  } catch {
    return;
  }
  if (!Array.isArray(notices) || !Array.isArray(counted)) return;
  const counts = countsOf(counted as UnreadCount[]);
  const held = store.getState();
  const next: Partial<ProposalNoticesState> = {};
  if (JSON.stringify(notices) !== JSON.stringify(held.notices)) next.notices = notices as ProposalListItem[];
  if (JSON.stringify(counts) !== JSON.stringify(held.counts)) next.counts = counts;
  if (next.notices || next.counts) store.setState(next);
}

export const kNoticeRefreshDelayMs = 250;

/** One refresh `delay` ms after the last call; a newer call puts off the waiting one. */
export function createRefreshSchedule(refresh: () => void, delay = kNoticeRefreshDelayMs) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    schedule() {
      cancel();
      timer = setTimeout(() => {
        timer = null;
        refresh();
      }, delay);
    },
    cancel,
  };
}
