// Following the vault: the main page's change feed, what a handled batch reloads, and how
// following starts. Built from its dependencies so that all of it runs against fakes.
import { ChangeFeed } from "../changes/changeFeed";
import type { ChangeBatch, ChangeEvent } from "../changes/changeTypes";
import { contextRefresh } from "../changes/contextRefresh";
import { isEmptyPlan, planRefresh, type RefreshContext, type RefreshPlan } from "../changes/refreshPlan";
import type { DataStore } from "../store/dataStore";
import type { Toaster } from "../ui/toast";

/** What the feed needs of the open streams. */
export interface StreamRefresh {
  /** The planner's view of the live stream session. */
  refreshContext: RefreshContext;
  /** Carries out the stream part of a plan (the forgets at once, the reloads in the promise). */
  apply(plan: RefreshPlan): Promise<void>;
  /** Drops every cached stream session. */
  clearCache(): void;
}

export interface SyncDeps {
  seq(): Promise<number>;
  since(after: number): Promise<ChangeBatch>;
  data: DataStore;
  streams: StreamRefresh;
  toast: Toaster;
  errorText(value: unknown): string;
}

export type ChangeListener = (events: ChangeEvent[], overflow: boolean) => void;

export interface Sync {
  feed: ChangeFeed;
  applyRefreshPlan(plan: RefreshPlan): Promise<void>;
  handleChanges(events: ChangeEvent[], overflow: boolean): Promise<void>;
  onChanges(listener: ChangeListener): () => void;
  startSync(): Promise<void>;
}

export function createSync(deps: SyncDeps): Sync {
  // Wrapped, so that the same listener registered twice is called twice and removed once each.
  const listeners: { listener: ChangeListener }[] = [];

  function dataTasks(plan: RefreshPlan): Promise<void>[] {
    const data = deps.data.getState();
    const tasks: Promise<void>[] = [];
    const contexts = contextRefresh(plan);
    if (contexts.kind === "all") tasks.push(data.refreshContexts());
    else if (contexts.kind === "summaries") tasks.push(data.refreshSummaries(contexts.ids));
    if (plan.folders) tasks.push(data.refreshFolders());
    if (plan.inbox) tasks.push(data.refreshInbox());
    return tasks;
  }

  async function applyRefreshPlan(plan: RefreshPlan): Promise<void> {
    const data = deps.data.getState();
    let tasks: Promise<void>[];
    if (plan.full) {
      deps.streams.clearCache();
      data.touch({ inbox: true, knowledge: true, archive: true });
      tasks = [data.refresh(), deps.streams.apply(plan)];
    } else {
      // The stream part forgets deleted contexts at once and starts its reloads.
      const streams = deps.streams.apply(plan);
      data.touch({ inbox: plan.inbox, knowledge: plan.knowledge, archive: plan.archive });
      tasks = [...dataTasks(plan), streams];
    }
    const outcomes = await Promise.allSettled(tasks);
    const failure = outcomes.find((o): o is PromiseRejectedResult => o.status === "rejected");
    if (failure) deps.toast.error(deps.errorText(failure.reason));
  }

  async function handleChanges(events: ChangeEvent[], overflow: boolean): Promise<void> {
    try {
      const plan = planRefresh(events, overflow, deps.streams.refreshContext);
      if (!isEmptyPlan(plan)) await applyRefreshPlan(plan);
    } catch (thrown) {
      deps.toast.error(deps.errorText(thrown));
    }
    for (const { listener } of [...listeners]) {
      try {
        listener(events, overflow);
      } catch (thrown) {
        deps.toast.error(deps.errorText(thrown));
      }
    }
  }

  const feed = new ChangeFeed({
    fetchSince: (after) => deps.since(after),
    handle: handleChanges,
  });

  return {
    feed,
    applyRefreshPlan,
    handleChanges,
    onChanges(listener) {
      const entry = { listener };
      listeners.push(entry);
      return () => {
        const at = listeners.indexOf(entry);
        if (at >= 0) listeners.splice(at, 1);
      };
    },
    async startSync() {
      // The number is read before the data: a change in between is replayed, never missed.
      const seq = await deps.seq();
      await deps.data.getState().refresh();
      feed.start(seq);
    },
  };
}
