// The streams of the context panels other than the primary one, one per panel and context,
// kept while the panel is watched and refreshed from the change feed's events.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { ChangeEvent } from "../changes/changeTypes";
import { planRefresh, type RefreshContext } from "../changes/refreshPlan";
import { entryCursor } from "../stream/compare";
import { applyThreads, mergeNewerPage, mergeOlderPage, toWindow, trimWindow } from "../stream/streamWindow";
import { buildThreadTree } from "../stream/threadTree";
import type { EntryThreadsReply, StreamPageReply } from "../stream/types";
import { errorText } from "../ui/toast";
import { spotFor } from "./spots";
import { streamReads } from "./streamReads";
import { windowIndex } from "./windowIndex";
import {
  anchorStillAtEnd,
  headMentions,
  isNotFound,
  kPageLimit,
  sameStreamFilter,
  streamSessions,
  type ContextHead,
  type StreamData,
  type StreamFilter,
  type StreamSessions,
} from "./streamSessions";

export const kPanelGatherMs = 40;
const kTrimKeep = 300;

export type PanelStream = StreamData;

export interface PanelStreamState {
  streams: Record<string, PanelStream>;
}

/** How a full load places the window: at the panel's remembered spot, or at the newest (or a cursor). */
export type LoadMode = "place" | "newest";

export interface PanelStreamWatch {
  context: string;
  panel: string;
  watchers: number;
  busy: boolean;
  pending: { full: boolean; head: boolean; ids: Set<string> };
  timer: ReturnType<typeof setTimeout> | undefined;
  // The user's own load asked for while busy (a jump or a filter): kept so it is not
  // turned into a reload at the remembered spot.
  asked: { mode: LoadMode; cursor?: string } | undefined;
}

export type ChangeListener = (events: ChangeEvent[], overflow: boolean) => void;
export type ChangeSource = (listener: ChangeListener) => () => void;

export interface PanelStreamDeps {
  head: (id: string) => Promise<ContextHead>;
  page: (query: unknown) => Promise<StreamPageReply>;
  threads: (ids: string[]) => Promise<EntryThreadsReply>;
  showError: (text: string) => void;
  closePanelsOfSubject: (contextId: string) => void;
  childrenOf: (contextId: string) => Iterable<string>;
  sessions: Pick<StreamSessions, "cacheStreamSession" | "takeCachedSession">;
  changes: ChangeSource | null;
}

export const panelStreamKey = (context: string, panel: string) => panel + "|" + context;

function defaultDeps(): PanelStreamDeps {
  return {
    ...streamReads(),
    closePanelsOfSubject: () => {},
    sessions: streamSessions,
    changes: null,
  };
}

const pendingAny = (w: PanelStreamWatch) => w.pending.full || w.pending.head || w.pending.ids.size > 0;

export function createPanelStreams(overrides: Partial<PanelStreamDeps> = {}) {
  const deps: PanelStreamDeps = { ...defaultDeps(), ...overrides };
  const store: StoreApi<PanelStreamState> = createStore<PanelStreamState>(() => ({ streams: {} }));
  const watches = new Map<string, PanelStreamWatch>();
  let unlisten: (() => void) | null = null;

  const stream = (key: string) => store.getState().streams[key];
  const isWatch = (key: string, w: PanelStreamWatch) => watches.get(key) === w;
  const put = (key: string, s: PanelStream) => store.setState(({ streams }) => ({ streams: { ...streams, [key]: s } }));
  const patch = (key: string, p: Partial<PanelStream>) => {
    const s = stream(key);
    if (s) put(key, { ...s, ...p });
  };
  const paging = (key: string) => {
    const s = stream(key);
    return !!s && (s.loadingOlder || s.loadingNewer);
  };
  // A page in flight also holds refreshes back: a reload merged under it would leave a gap.
  const held = (key: string, w: PanelStreamWatch) => w.busy || paging(key);

  function listen(): void {
    if (!unlisten && deps.changes && watches.size > 0) unlisten = deps.changes(followChanges);
  }
  function stopListening(): void {
    unlisten?.();
    unlisten = null;
  }

  function markGone(key: string, w: PanelStreamWatch): void {
    patch(key, { status: "gone" });
    deps.closePanelsOfSubject(w.context);
  }

  function failed(key: string, w: PanelStreamWatch, e: unknown): void {
    if (!isWatch(key, w)) return;
    if (isNotFound(e)) markGone(key, w);
    else deps.showError(errorText(e));
  }

  function watchPanelStream(context: string, panel: string): () => void {
    const key = panelStreamKey(context, panel);
    let w = watches.get(key);
    if (!w) {
      w = {
        context, panel, watchers: 0, busy: false,
        pending: { full: false, head: false, ids: new Set() }, timer: undefined, asked: undefined,
      };
      watches.set(key, w);
      listen();
      const cached = deps.sessions.takeCachedSession(context, spotFor(context, panel));
      if (cached) {
        put(key, {
          head: cached.head, win: cached.win, filter: cached.filter, status: "ready",
          loadingOlder: false, loadingNewer: false,
        });
      } else {
        put(key, { head: null, win: null, filter: null, status: "loading", loadingOlder: false, loadingNewer: false });
        void loadPanelStream(key);
      }
    }
    w.watchers += 1;
    const watch = w;
    let done = false;
    return () => {
      if (done) return;
      done = true;
      unwatch(key, watch);
    };
  }

  function unwatch(key: string, w: PanelStreamWatch): void {
    if (!isWatch(key, w)) return;
    w.watchers -= 1;
    if (w.watchers > 0) return;
    if (w.timer !== undefined) clearTimeout(w.timer);
    w.timer = undefined;
    watches.delete(key);
    const s = stream(key);
    if (!w.busy && !pendingAny(w) && s?.status === "ready" && s.head && s.win)
      deps.sessions.cacheStreamSession(w.context, { head: s.head, win: s.win, filter: s.filter });
    store.setState(({ streams }) => {
      const rest = { ...streams };
      delete rest[key];
      return { streams: rest };
    });
    if (watches.size === 0) stopListening();
  }

  async function loadPanelStream(key: string, mode: LoadMode = "place", cursor?: string): Promise<void> {
    const w = watches.get(key);
    if (!w) return;
    const own = mode !== "place" || cursor !== undefined;
    if (held(key, w)) {
      w.pending.full = true;
      if (own) w.asked = { mode, cursor };
      return;
    }
    w.busy = true;
    // The load reads the head and the whole window afresh: nothing else is left to do.
    w.pending = { full: false, head: false, ids: new Set() };
    w.asked = undefined;
    if (cursor !== undefined) patch(key, { filter: null });
    const filter = stream(key)?.filter ?? null;
    const spot = mode === "place" ? spotFor(w.context, w.panel) : undefined;
    const around = cursor ?? (spot && !spot.atEnd ? spot.cursor : undefined);
    const query: Record<string, unknown> = { context_id: w.context, limit: kPageLimit };
    if (filter) query.filter = filter;
    if (around !== undefined && !filter) query.around = around;
    try {
      const [head, reply] = await Promise.all([deps.head(w.context), deps.page(query)]);
      if (isWatch(key, w)) patch(key, { head, win: toWindow(reply, filter !== null), status: "ready" });
    } catch (e) {
      failed(key, w, e);
    }
    w.busy = false;
    if (isWatch(key, w)) await runPanelPending(key);
  }

  async function runPanelPending(key: string): Promise<void> {
    const w = watches.get(key);
    if (!w || held(key, w)) return;
    if (w.pending.full) {
      await loadPanelStream(key, w.asked?.mode ?? "place", w.asked?.cursor);
      return;
    }
    const ids = [...w.pending.ids];
    const head = w.pending.head;
    w.pending.ids = new Set();
    w.pending.head = false;
    if (!head && ids.length === 0) return;
    w.busy = true;
    const s = stream(key);
    const readThreads = ids.length > 0 && !!s?.win && !s.filter;
    // A filtered window cannot take single threads: it reloads whole.
    if (ids.length > 0 && s?.filter) w.pending.full = true;
    try {
      const [freshHead, threads] = await Promise.all([
        head ? deps.head(w.context) : undefined,
        readThreads ? deps.threads(ids) : undefined,
      ]);
      if (isWatch(key, w)) {
        const now = stream(key);
        const p: Partial<PanelStream> = {};
        if (freshHead !== undefined) p.head = freshHead;
        if (threads !== undefined && now?.win) p.win = applyThreads(now.win, threads, ids);
        patch(key, p);
      }
    } catch (e) {
      failed(key, w, e);
    }
    w.busy = false;
    if (isWatch(key, w) && pendingAny(w)) await runPanelPending(key);
  }

  function panelRefreshContext(w: PanelStreamWatch, s: PanelStream): RefreshContext {
    return {
      openId: w.context,
      hasEntry: (id) => !!s.win && windowIndex(s.win).has(id),
      linkedEntries: (id) => (s.win ? windowIndex(s.win).linked(id) : []),
      headMentions: (id) => headMentions(s.head, id),
      childrenOf: (id) => deps.childrenOf(id),
      filtered: !!s.filter,
    };
  }

  function followChanges(events: ChangeEvent[], overflow: boolean): void {
    const closed = new Set<string>();
    for (const [key, w] of [...watches]) {
      const s = stream(key);
      // A loading stream plans too (over nothing loaded): what it asks for runs when its page arrives.
      if (!isWatch(key, w) || !s || s.status === "gone") continue;
      const plan = planRefresh(events, overflow, panelRefreshContext(w, s));
      if (plan.forget.has(w.context)) {
        patch(key, { status: "gone" });
        if (!closed.has(w.context)) {
          closed.add(w.context);
          deps.closePanelsOfSubject(w.context);
        }
        continue;
      }
      if (plan.full || plan.reloadWindow) w.pending.full = true;
      if (plan.head) w.pending.head = true;
      for (const id of plan.threads) w.pending.ids.add(id);
      // Not restarted by later batches: the feed has already gathered them.
      if (pendingAny(w) && w.timer === undefined) {
        w.timer = setTimeout(() => {
          w.timer = undefined;
          void runPanelPending(key);
        }, kPanelGatherMs);
      }
    }
  }

  async function loadEnd(context: string, panel: string, older: boolean): Promise<void> {
    const key = panelStreamKey(context, panel);
    const w = watches.get(key);
    const s = stream(key);
    if (!w || !s?.win) return;
    if (older ? !s.win.older || s.loadingOlder : !s.win.newer || s.loadingNewer) return;
    const { roots } = buildThreadTree(s.win.entries, s.win.links, { flat: s.win.flat });
    const anchor = older ? roots[0] : roots[roots.length - 1];
    if (!anchor) return;
    const flag = older ? "loadingOlder" : "loadingNewer";
    patch(key, { [flag]: true });
    const query: Record<string, unknown> = { context_id: context, limit: kPageLimit };
    query[older ? "before" : "after"] = entryCursor(anchor);
    if (s.filter) query.filter = s.filter;
    try {
      const reply = await deps.page(query);
      if (!isWatch(key, w)) return;
      const now = stream(key);
      if (!now?.win || !anchorStillAtEnd(now.win, anchor, older)) patch(key, { [flag]: false });
      else patch(key, { [flag]: false, win: older ? mergeOlderPage(now.win, reply) : mergeNewerPage(now.win, reply) });
    } catch (e) {
      if (!isWatch(key, w)) return;
      patch(key, { [flag]: false });
      deps.showError(errorText(e));
    }
    await runPanelPending(key);
  }

  const panelStreamActions = {
    loadOlder: (context: string, panel: string) => loadEnd(context, panel, true),
    loadNewer: (context: string, panel: string) => loadEnd(context, panel, false),
    jumpAround: (context: string, panel: string, cursor: string) =>
      loadPanelStream(panelStreamKey(context, panel), "newest", cursor),
    jumpLatest(context: string, panel: string): Promise<void> | undefined {
      const key = panelStreamKey(context, panel);
      const win = stream(key)?.win;
      if (win && !win.newer) return;
      return loadPanelStream(key, "newest");
    },
    trimOldest(context: string, panel: string): void {
      const key = panelStreamKey(context, panel);
      const win = stream(key)?.win;
      if (win) patch(key, { win: trimWindow(win, "oldest", kTrimKeep) });
    },
    setFilter(context: string, panel: string, filter: StreamFilter | null): Promise<void> | undefined {
      const key = panelStreamKey(context, panel);
      const s = stream(key);
      if (!s || sameStreamFilter(s.filter, filter)) return;
      patch(key, { filter });
      return loadPanelStream(key, "newest");
    },
  };

  return {
    store,
    watches,
    panelStreamActions,
    watchPanelStream,
    loadPanelStream,
    runPanelPending,
    followChanges,
    setChangeSource(source: ChangeSource): void {
      stopListening();
      deps.changes = source;
      listen();
    },
    setClosePanelsOfSubject(close: (contextId: string) => void): void {
      deps.closePanelsOfSubject = close;
    },
  };
}

export type PanelStreams = ReturnType<typeof createPanelStreams>;

export const panelStreams: PanelStreams = createPanelStreams();
