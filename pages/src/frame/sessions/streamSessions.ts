// The primary context panel's live stream session, its cache and its refreshes.
import { createStore, type StoreApi } from "zustand/vanilla";
import { batchConcerns } from "../changes/batchConcerns";
import type { ChangeBatch } from "../changes/changeTypes";
import type { RefreshContext } from "../changes/refreshPlan";
import { CommandClient } from "../commands/commandClient";
import { PageCommandError } from "../commands/pageCommandError";
import { entryCursor } from "../stream/compare";
import {
  applyThreads,
  mergeNewerPage,
  mergeOlderPage,
  toWindow,
  trimWindow,
  windowHolds,
} from "../stream/streamWindow";
import { buildThreadTree } from "../stream/threadTree";
import type { EntryThreadsReply, StreamPageReply, StreamSpot, StreamWindow } from "../stream/types";
import { errorText } from "../ui/toast";
import { LruCache } from "./lruCache";
import { forgetSpots, spotFor } from "./spots";
import { streamReads, type ContextHead } from "./streamReads";
import { windowIndex } from "./windowIndex";

export type { ContextHead } from "./streamReads";

export type StreamFilter = Record<string, unknown>;

export type SessionStatus = "loading" | "ready" | "gone";

/** What any context panel's stream holds: its head, its loaded window and how it is loading. */
export interface StreamData {
  head: ContextHead | null;
  win: StreamWindow | null;
  filter: StreamFilter | null;
  status: SessionStatus;
  loadingOlder: boolean;
  loadingNewer: boolean;
}

export interface StreamSession extends StreamData {
  id: string;
  panel: string;
  gen: number;
  seq: number;
}

export interface StreamSessionState {
  session: StreamSession | null;
}

export interface SessionDeps {
  head: (id: string) => Promise<ContextHead>;
  page: (query: unknown) => Promise<StreamPageReply>;
  threads: (ids: string[]) => Promise<EntryThreadsReply>;
  since: (after: number) => Promise<ChangeBatch>;
  showError: (text: string) => void;
  clearActiveContext: () => void;
  childrenOf: (contextId: string) => Iterable<string>;
}

export const kPageLimit = 100;
export const kSessionCache = 6;
const kMaxReloads = 3;
const kTrimKeep = 300;

export function sameStreamFilter(a: StreamFilter | null, b: StreamFilter | null): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

export class PendingRefresh {
  head = false;
  window = false;
  ids = new Set<string>();

  clear(): void {
    this.head = false;
    this.window = false;
    this.ids = new Set();
  }

  any(): boolean {
    return this.head || this.window || this.ids.size > 0;
  }
}

function defaultDeps(): SessionDeps {
  return {
    ...streamReads(),
    since: (after) => CommandClient.changes.since(after),
    clearActiveContext: () => {},
  };
}

export const isNotFound = (e: unknown) => e instanceof PageCommandError && e.code === "not_found";

/** Whether a context head names the id as its parent, a child or an end of a link. */
export function headMentions(head: ContextHead | null, id: string): boolean {
  if (!head) return false;
  return (
    head.parent?.id === id ||
    (head.children ?? []).some((c) => c.id === id) ||
    (head.links ?? []).some((l) => l.link.from_id === id || l.link.to_id === id)
  );
}

/** Whether a page asked from `anchor` may still be merged: the anchor is still that end's root. */
export function anchorStillAtEnd(win: StreamWindow, anchor: { id: string }, older: boolean): boolean {
  const { roots } = buildThreadTree(win.entries, win.links, { flat: win.flat });
  const end = older ? roots[0] : roots[roots.length - 1];
  return end?.id === anchor.id;
}

export function createStreamSessions(overrides: Partial<SessionDeps> = {}) {
  const deps: SessionDeps = { ...defaultDeps(), ...overrides };
  const store: StoreApi<StreamSessionState> = createStore<StreamSessionState>(() => ({ session: null }));
  const cache = new LruCache<string, StreamSession>(kSessionCache);
  const attachments: { id: string; panel: string }[] = [];
  const pending = new PendingRefresh();
  let genCounter = 0;
  let headCounter = 0;
  const queue = new Set<string>();
  let looping = false;
  let handledSeq: () => number = () => 0;
  // Window loads in flight per generation, and the number of the newest one: a load
  // superseded by a later one (a jump right after a filter change) must not win.
  const windowLoads = new Map<number, number>();
  let lastWindowLoad = 0;

  const current = () => store.getState().session;
  const isCurrent = (id: string, gen: number) => {
    const s = current();
    return s !== null && s.id === id && s.gen === gen;
  };
  const patch = (id: string, gen: number, p: Partial<StreamSession>) => {
    const s = current();
    if (s && s.id === id && s.gen === gen) store.setState({ session: { ...s, ...p } });
  };
  const busy = (s: StreamSession) =>
    s.status !== "ready" || s.loadingOlder || s.loadingNewer || (windowLoads.get(s.gen) ?? 0) > 0;
  const loadBegan = (gen: number) => windowLoads.set(gen, (windowLoads.get(gen) ?? 0) + 1);
  const loadEnded = (gen: number) => {
    const left = (windowLoads.get(gen) ?? 1) - 1;
    if (left > 0) windowLoads.set(gen, left);
    else windowLoads.delete(gen);
  };

  function forgetStream(id: string): void {
    cache.delete(id);
    forgetSpots(id);
  }

  function failed(id: string, gen: number, e: unknown): void {
    if (!isCurrent(id, gen)) return;
    if (isNotFound(e)) {
      patch(id, gen, { status: "gone" });
      forgetStream(id);
      deps.clearActiveContext();
    } else deps.showError(errorText(e));
  }

  async function loadSessionWindow(
    id: string,
    gen: number,
    spot: StreamSpot | undefined,
    filter: StreamFilter | null,
    attempt = 0,
  ): Promise<void> {
    pending.clear();
    const query: Record<string, unknown> = { context_id: id, limit: kPageLimit };
    if (filter) query.filter = filter;
    if (spot && !spot.atEnd && !filter) query.around = spot.cursor;
    const mine = ++lastWindowLoad;
    loadBegan(gen);
    try {
      const [head, reply] = await Promise.all([deps.head(id), deps.page(query)]);
      if (!isCurrent(id, gen) || mine !== lastWindowLoad) return;
      patch(id, gen, { head, win: toWindow(reply, filter !== null), filter, status: "ready" });
    } catch (e) {
      if (mine === lastWindowLoad) failed(id, gen, e);
      return;
    } finally {
      loadEnded(gen);
    }
    if (pending.window && attempt < kMaxReloads) {
      await loadSessionWindow(id, gen, spot, filter, attempt + 1);
    } else await runPendingRefresh(id, gen);
  }

  async function runPendingRefresh(id: string, gen: number): Promise<void> {
    if (!isCurrent(id, gen) || !pending.any()) return;
    const head = pending.head;
    const ids = [...pending.ids];
    pending.clear();
    await Promise.all([head ? refreshSessionHead() : undefined, ids.length > 0 ? refreshSessionThreads(ids) : undefined]);
  }

  async function refreshSessionHead(): Promise<void> {
    const s = current();
    if (!s) return;
    if (busy(s)) {
      pending.head = true;
      return;
    }
    const mine = ++headCounter;
    try {
      const head = await deps.head(s.id);
      if (isCurrent(s.id, s.gen) && mine === headCounter) patch(s.id, s.gen, { head });
    } catch (e) {
      // Gone, so that letting go of the panel does not cache the deleted context again.
      failed(s.id, s.gen, e);
    }
  }

  async function refreshSessionThreads(ids: Iterable<string>): Promise<void> {
    const s = current();
    if (!s) return;
    if (busy(s)) {
      for (const id of ids) pending.ids.add(id);
      return;
    }
    for (const id of ids) queue.add(id);
    if (looping) return;
    looping = true;
    try {
      while (queue.size > 0) {
        const asked = [...queue];
        queue.clear();
        const now = current();
        if (!now || !now.win || now.filter) break;
        try {
          const reply = await deps.threads(asked);
          const after = current();
          if (after && after.id === now.id && after.gen === now.gen && after.win)
            patch(now.id, now.gen, { win: applyThreads(after.win, reply, asked) });
        } catch (e) {
          deps.showError(errorText(e));
        }
      }
    } finally {
      looping = false;
    }
  }

  async function reloadSessionWindow(): Promise<void> {
    const s = current();
    if (!s) return;
    if (busy(s)) {
      pending.window = true;
      return;
    }
    await loadSessionWindow(s.id, s.gen, spotFor(s.id, s.panel), s.filter);
  }

  function resetSessions(): Promise<void> {
    cache.clear();
    return reloadSessionWindow();
  }

  async function catchUp(s: StreamSession): Promise<void> {
    let concerns = true;
    try {
      const batch = await deps.since(s.seq);
      if (!isCurrent(s.id, s.gen)) return;
      const win = s.win;
      concerns = batchConcerns(batch.events, batch.overflow, s.id, (x) => !!win && windowIndex(win).has(x));
    } catch {
      if (!isCurrent(s.id, s.gen)) return;
    }
    if (!concerns) return;
    const now = current()!;
    await loadSessionWindow(now.id, now.gen, spotFor(now.id, now.panel), now.filter);
  }

  function openStreamSession(id: string, panel = ""): Promise<void> {
    const gen = ++genCounter;
    const spot = spotFor(id, panel);
    const cached = cache.take(id);
    if (cached && cached.win && windowHolds(cached.win, spot)) {
      const s: StreamSession = { ...cached, panel, gen, loadingOlder: false, loadingNewer: false };
      store.setState({ session: s });
      pending.clear();
      return catchUp(s);
    }
    store.setState({
      session: {
        id, panel, gen, head: null, win: null, filter: null, status: "loading",
        loadingOlder: false, loadingNewer: false, seq: 0,
      },
    });
    pending.clear();
    return loadSessionWindow(id, gen, spot, null);
  }

  function moveSession(panel: string): void {
    const s = current();
    if (!s || s.panel === panel) return;
    const spot = spotFor(s.id, panel);
    if (s.status === "ready" && s.win && windowHolds(s.win, spot)) {
      store.setState({ session: { ...s, panel } });
      return;
    }
    const gen = ++genCounter;
    store.setState({
      session: { ...s, panel, gen, head: null, win: null, status: "loading", loadingOlder: false, loadingNewer: false, seq: 0 },
    });
    pending.clear();
    void loadSessionWindow(s.id, gen, spot, s.filter);
  }

  function closeStreamSession(id: string): void {
    const s = current();
    if (!s || s.id !== id) return;
    store.setState({ session: null });
    if (s.status === "ready" && s.head && s.win) cache.set(id, { ...s, seq: handledSeq() });
  }

  function cacheStreamSession(id: string, data: { head: ContextHead; win: StreamWindow; filter: StreamFilter | null }): void {
    cache.set(id, {
      id, panel: "", gen: 0, head: data.head, win: data.win, filter: data.filter, status: "ready",
      loadingOlder: false, loadingNewer: false, seq: handledSeq(),
    });
  }

  // Only a session exact at the feed's current position.
  function takeCachedSession(id: string, spot: StreamSpot | undefined): StreamSession | undefined {
    const c = cache.peek(id);
    if (!c || c.seq !== handledSeq() || !c.head || !c.win || !windowHolds(c.win, spot)) return undefined;
    return cache.take(id);
  }

  function attachStreamSession(id: string, panel = ""): () => void {
    const s = current();
    if (s && s.id === id && attachments.some((a) => a.id === id)) moveSession(panel);
    else void openStreamSession(id, panel);
    const record = { id, panel };
    attachments.push(record);
    let done = false;
    return () => {
      if (done) return;
      done = true;
      attachments.splice(attachments.indexOf(record), 1);
      const others = attachments.filter((a) => a.id === id);
      if (others.length > 0) moveSession(others[others.length - 1].panel);
      else closeStreamSession(id);
    };
  }

  async function loadEnd(older: boolean): Promise<void> {
    const s = current();
    if (!s || s.status !== "ready" || !s.win) return;
    if (older ? !s.win.older || s.loadingOlder : !s.win.newer || s.loadingNewer) return;
    const { roots } = buildThreadTree(s.win.entries, s.win.links, { flat: s.win.flat });
    const anchor = older ? roots[0] : roots[roots.length - 1];
    if (!anchor) return;
    const flag = older ? "loadingOlder" : "loadingNewer";
    patch(s.id, s.gen, { [flag]: true });
    const query: Record<string, unknown> = { context_id: s.id, limit: kPageLimit };
    query[older ? "before" : "after"] = entryCursor(anchor);
    if (s.filter) query.filter = s.filter;
    try {
      const reply = await deps.page(query);
      const now = current();
      if (!now || !isCurrent(s.id, s.gen)) return;
      // A jump or trim meanwhile moved that end: merging would leave a gap.
      if (!now.win || !anchorStillAtEnd(now.win, anchor, older)) patch(s.id, s.gen, { [flag]: false });
      else {
        const win = older ? mergeOlderPage(now.win, reply) : mergeNewerPage(now.win, reply);
        patch(s.id, s.gen, { [flag]: false, win });
      }
    } catch (e) {
      if (!isCurrent(s.id, s.gen)) return;
      patch(s.id, s.gen, { [flag]: false });
      deps.showError(errorText(e));
    }
    // A window reload asked for meanwhile is carried out now rather than dropped.
    if (pending.window) {
      const now = current()!;
      await loadSessionWindow(now.id, now.gen, spotFor(now.id, now.panel), now.filter);
    } else await runPendingRefresh(s.id, s.gen);
  }

  const actions = {
    setFilter(filter: StreamFilter | null): Promise<void> | undefined {
      const s = current();
      if (!s || sameStreamFilter(s.filter, filter)) return;
      patch(s.id, s.gen, { filter });
      return loadSessionWindow(s.id, s.gen, undefined, filter);
    },
    loadOlder: () => loadEnd(true),
    loadNewer: () => loadEnd(false),
    jumpLatest(): Promise<void> | undefined {
      const s = current();
      if (!s || (s.win && !s.win.newer)) return;
      return loadSessionWindow(s.id, s.gen, undefined, s.filter);
    },
    trimOldest(): void {
      const s = current();
      if (s?.win) patch(s.id, s.gen, { win: trimWindow(s.win, "oldest", kTrimKeep) });
    },
    jumpAround(cursor: string): Promise<void> | undefined {
      const s = current();
      if (!s) return;
      return loadSessionWindow(s.id, s.gen, { key: "", cursor, offset: 0, atEnd: false }, null);
    },
  };

  const refreshContext: RefreshContext = {
    get openId() {
      return current()?.id ?? null;
    },
    hasEntry: (id) => {
      const s = current();
      return s?.status === "ready" && !!s.win && windowIndex(s.win).has(id);
    },
    linkedEntries: (id) => {
      const s = current();
      return s?.status === "ready" && s.win ? windowIndex(s.win).linked(id) : [];
    },
    headMentions: (id) => headMentions(current()?.head ?? null, id),
    childrenOf: (id) => deps.childrenOf(id),
    get filtered() {
      return !!current()?.filter;
    },
  };

  return {
    store,
    cache,
    pending,
    actions,
    refreshContext,
    attachStreamSession,
    openStreamSession,
    closeStreamSession,
    cacheStreamSession,
    takeCachedSession,
    forgetStream,
    clearCache: () => cache.clear(),
    loadSessionWindow,
    refreshSessionHead,
    refreshSessionThreads,
    reloadSessionWindow,
    resetSessions,
    runPendingRefresh,
    handledSeq: () => handledSeq(),
    setHandledSeqGetter: (get: () => number) => {
      handledSeq = get;
    },
    setClearActiveContext: (clear: () => void) => {
      deps.clearActiveContext = clear;
    },
  };
}

export type StreamSessions = ReturnType<typeof createStreamSessions>;

/** What the stream list calls to page, jump, trim and filter, for either kind of stream. */
export type StreamActions = StreamSessions["actions"];

export const streamSessions: StreamSessions = createStreamSessions();
