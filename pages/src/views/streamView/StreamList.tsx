// The scrolling stream of one context in one panel: items by time with day headers and
// groups, loading of older and newer pages near the edges, the reading place kept across
// changes and panel switches, and the button back to the newest thought.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { ShortcutKeys } from "../../frame/controls";
import { ReaderModeContext, typeQueue, useReaderController, useReaderOn, withExpectedShapes } from "../reader";
import { clearReveal, revealRequests } from "../../frame/stream/revealRequests";
import type { StreamActions, StreamData } from "../../frame/sessions/streamSessions";
import { rememberSpot, spotFor } from "../../frame/sessions/spots";
import { openBranches } from "../../frame/stream/openBranches";
import { buildThreadTree } from "../../frame/stream/threadTree";
import { useStore } from "zustand";
import { measurePlace, nearBottom, restorePlace, toBottom } from "./scrollPlace";
import { kScrollLatestEvent } from "../../frame/stream/streamEvents";
import { buildStreamItems, groupItems, kNoItemFilter, type StreamCheckpoint, type StreamItem, type StreamRef } from "./streamItems";
import { StreamItemView } from "./StreamItemView";
import { PromptBar, useSelectingIn, visibleThoughtIds } from "../promptBuilder";
import { filterSignature, serverFilter, treeFilterOptions, viewFilterFromServer, type ViewFilter } from "../../frame/stream/viewFilter";

export const kLoadMargin = "1200px";
export const kTrimAbove = 400;
export { kScrollLatestEvent };
export const kJumpLatest = "Jump to latest";
export const kLoadingOlder = "Loading earlier notes…";
export const kLoadingNewer = "Loading newer notes…";
export const kFlashClass = "mor-flash";
export const kFlashMs = 1800;
/** Items of a page that arrived above the drawn ones, drawn per frame while the place is held. */
export const kRevealPerFrame = 20;

export interface StreamListProps {
  contextId: string;
  panelId: string;
  data: StreamData;
  actions: StreamActions;
  /** The panel's filter in force; the source's own filter read back when not given. */
  viewFilter?: ViewFilter;
}

const kNoRefs: StreamRef[] = [];
const kNoCheckpoints: StreamCheckpoint[] = [];

function newText(count: number): string {
  return count === 1 ? "1 new" : `${count} new`;
}

function EmptyStream({ filtered }: { filtered: boolean }) {
  if (filtered) return <p className="p-6 text-center text-sm text-muted-foreground">Nothing here right now.</p>;
  return (
    <p className="mx-auto max-w-md p-6 text-center text-sm leading-relaxed text-muted-foreground" data-empty-stream="">
      Nothing here yet. Write below, or capture from anywhere with <ShortcutKeys global="Ctrl+Shift+Space" /> and it lands
      here. Paste a screenshot to keep it with your thoughts. Take a checkpoint (<ShortcutKeys app="Ctrl+S" />) to mark
      where you stopped, so you can pick this up again.
    </p>
  );
}

export function StreamList({ contextId, panelId, data, actions, viewFilter }: StreamListProps) {
  const win = data.win!;
  const head = data.head ?? {};
  const box = useRef<HTMLDivElement>(null);
  const topMarker = useRef<HTMLDivElement>(null);
  const bottomMarker = useRef<HTMLDivElement>(null);
  const sticking = useRef(true);
  const [newCount, setNewCount] = useState(0);
  const branchesVersion = useStore(openBranches.store, (s) => s.version);

  const shownFilter = viewFilter ?? viewFilterFromServer(data.filter);
  const signature = filterSignature(shownFilter);
  const filtered = signature !== "";
  // Type changes still running show the shape they expect.
  const shapes = useStore(typeQueue.store);
  const entries = useMemo(() => withExpectedShapes(win.entries, shapes), [win.entries, shapes]);
  const { tree, itemFilter } = useMemo(() => {
    const server = serverFilter(shownFilter);
    const itemFilter = filtered
      ? { any: true, files: !!shownFilter.files, onlyFiles: !!shownFilter.files && server === null }
      : kNoItemFilter;
    const tree = buildThreadTree(entries, win.links, { flat: win.flat, ...treeFilterOptions(server) });
    return { tree, itemFilter };
    // The signature stands for the filter's content.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entries, win.links, win.flat, signature]);
  const references = (head.references as StreamRef[] | undefined) ?? kNoRefs;
  const checkpoints = (head.checkpoints as StreamCheckpoint[] | undefined) ?? kNoCheckpoints;
  const items = useMemo(
    () =>
      buildStreamItems({
        roots: tree.roots,
        older: win.older,
        newer: win.newer,
        references,
        checkpoints,
        filter: itemFilter,
      }),
    [tree, win.older, win.newer, references, checkpoints, itemFilter],
  );
  const atNewestEnd = !win.newer;

  // An older page lands above what is drawn: its items come in over the next frames, a few
  // at a time, so no frame draws a whole page while the reader scrolls. Items that are not
  // new above the drawn ones are drawn at once.
  const [revealed, setRevealed] = useState({ items, from: 0, context: contextId, signature });
  let from = revealed.from;
  if (revealed.items !== items) {
    const first = revealed.items[revealed.from];
    const at = first && revealed.context === contextId && revealed.signature === signature ? items.findIndex((it) => it.key === first.key) : -1;
    from = at > kRevealPerFrame ? at : 0;
    setRevealed({ items, from, context: contextId, signature });
  }
  const drawn = useMemo(() => (from === 0 ? items : items.slice(from)), [items, from]);
  // Grouped as drawn: the first drawn item keeps its day header until the one before it comes in.
  const groups = useMemo(() => groupItems(drawn), [drawn]);
  const revealing = from > 0;
  useEffect(() => {
    if (!revealing) return;
    const frame = requestAnimationFrame(() =>
      setRevealed((r) => (r.items === items ? { ...r, from: Math.max(0, r.from - kRevealPerFrame) } : r)),
    );
    return () => cancelAnimationFrame(frame);
  }, [items, from, revealing]);

  // What the last drawing looked like, for the rules applied after the next one.
  const last = useRef<{ context: string; signature: string; items: StreamItem[]; atEnd: boolean; place: { key: string; offset: number } | null }>({
    context: "",
    signature: "",
    items: [],
    atEnd: false,
    place: null,
  });

  const remember = useCallback(() => {
    const el = box.current;
    if (!el) return;
    const place = measurePlace(el, drawn, atNewestEnd);
    if (place) {
      rememberSpot(contextId, place, panelId);
      last.current.place = { key: place.key, offset: place.offset };
    }
  }, [drawn, atNewestEnd, contextId, panelId]);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const before = last.current;
    if (before.context !== contextId) {
      // A context opened in this panel: back to its remembered place, else the bottom.
      const spot = spotFor(contextId, panelId);
      if (spot && !spot.atEnd && restorePlace(el, spot.key, spot.offset)) sticking.current = false;
      else {
        toBottom(el);
        sticking.current = atNewestEnd;
      }
      setNewCount(0);
    } else if (before.signature !== signature) {
      // Another filter: to the newest end, sticking there.
      toBottom(el);
      sticking.current = true;
      setNewCount(0);
      last.current.place = null;
    } else if (sticking.current && atNewestEnd) {
      toBottom(el);
      if (tree.roots.length > kTrimAbove) actions.trimOldest();
    } else {
      if (before.place) restorePlace(el, before.place.key, before.place.offset);
      const prevLast = before.items[before.items.length - 1];
      const nowLast = items[items.length - 1];
      if (before.atEnd && atNewestEnd && nowLast && prevLast && nowLast.key !== prevLast.key) {
        const at = items.findIndex((i) => i.key === prevLast.key);
        if (at >= 0 && at < items.length - 1) setNewCount((n) => n + (items.length - 1 - at));
      }
    }
    last.current = { context: contextId, signature, items, atEnd: atNewestEnd, place: last.current.place };
    if (before.context !== contextId) last.current.place = null;
    remember();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [items, from, contextId, branchesVersion, signature]);

  const onScroll = useCallback(() => {
    const el = box.current;
    if (!el) return;
    remember();
    sticking.current = atNewestEnd && nearBottom(el);
    if (sticking.current) setNewCount(0);
  }, [remember, atNewestEnd]);

  // A change of size: a sticking list stays at the bottom, any other keeps its top item.
  useEffect(() => {
    const el = box.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (el.clientHeight <= 0) return;
      if (sticking.current) toBottom(el);
      else if (last.current.place) restorePlace(el, last.current.place.key, last.current.place.offset);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // Loading the next page starts well before an edge comes into view.
  const loadState = useRef({ win, data, actions, revealing });
  loadState.current = { win, data, actions, revealing };
  useEffect(() => {
    const el = box.current;
    if (!el || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (seen) => {
        const { win: w, data: d, actions: a, revealing: r } = loadState.current;
        for (const s of seen) {
          if (!s.isIntersecting) continue;
          // Items still to come in stand above the marker: they are loaded already.
          if (s.target === topMarker.current && w.older && !d.loadingOlder && !r) void a.loadOlder();
          if (s.target === bottomMarker.current && w.newer && !d.loadingNewer) void a.loadNewer();
        }
      },
      { root: el, rootMargin: `${kLoadMargin} 0px ${kLoadMargin} 0px` },
    );
    if (topMarker.current) observer.observe(topMarker.current);
    if (bottomMarker.current) observer.observe(bottomMarker.current);
    return () => observer.disconnect();
    // A new window may leave a marker inside the margin: observe afresh so it is seen again.
  }, [win, data.loadingOlder, data.loadingNewer, revealing]);

  const readerOn = useReaderOn(panelId);
  useReaderController({
    panelId,
    contextId,
    box,
    tree,
    entries,
    win,
    actions,
    filtered,
    branchesVersion,
  });

  // A thought someone asked to see: to the middle and flashed once its row exists, else the
  // window is loaded around its root (once per request).
  const reveal = useStore(revealRequests, (s) => s.requests[panelId]);
  const revealTried = useRef(0);
  useEffect(() => {
    const el = box.current;
    if (!reveal || reveal.contextId !== contextId || !el || filtered) return;
    const row = el.querySelector<HTMLElement>(`[data-entry="${CSS.escape(reveal.id)}"]`);
    if (row) {
      sticking.current = false;
      const r = row.getBoundingClientRect();
      const b = el.getBoundingClientRect();
      el.scrollTop += r.top + r.height / 2 - (b.top + b.height / 2);
      row.classList.add(kFlashClass);
      setTimeout(() => row.classList.remove(kFlashClass), kFlashMs);
      clearReveal(panelId, reveal.n);
      return;
    }
    if (revealTried.current === reveal.n || !reveal.cursor) return;
    const cursor = reveal.cursor;
    const n = reveal.n;
    const timer = setTimeout(() => {
      revealTried.current = n;
      sticking.current = false;
      void loadState.current.actions.jumpAround(cursor);
    }, reveal.waitMs);
    return () => clearTimeout(timer);
  }, [reveal, items, from, contextId, panelId, branchesVersion, filtered]);

  const jumpLatest = useCallback(() => {
    sticking.current = true;
    setNewCount(0);
    if (!loadState.current.win.newer) box.current?.scrollTo({ top: box.current.scrollHeight, behavior: "smooth" });
    else void loadState.current.actions.jumpLatest();
  }, []);

  useEffect(() => {
    const onLatest = (e: Event) => {
      const detail = (e as CustomEvent<{ contextId?: string; panel?: string }>).detail;
      if (detail?.contextId !== contextId || detail?.panel !== panelId) return;
      sticking.current = true;
      if (loadState.current.win.newer) void loadState.current.actions.jumpLatest();
      else if (box.current) toBottom(box.current);
    };
    window.addEventListener(kScrollLatestEvent, onLatest);
    return () => window.removeEventListener(kScrollLatestEvent, onLatest);
  }, [contextId, panelId]);

  // While this context's thoughts are picked for a prompt, its bar works on what the list shows.
  const selecting = useSelectingIn(contextId);
  const visible = useMemo(() => {
    if (!selecting) return [];
    const tops = items.flatMap((it) => (it.type === "thought" ? [it.entry] : []));
    return visibleThoughtIds(tops, tree, filtered ? () => true : (id) => openBranches.isOpen(id));
    // The branches' version stands for the open set.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selecting, items, tree, filtered, branchesVersion]);

  const empty = items.length === 0 && !win.older && !win.newer;
  const button = win.newer ? kJumpLatest : newCount > 0 ? newText(newCount) : null;
  return (
    <>
      <div className="relative min-h-0 flex-1">
        <div ref={box} className="@container/stream h-full overflow-y-auto px-3" onScroll={onScroll} data-stream-list={contextId}>
          <ReaderModeContext.Provider value={readerOn}>
          <div ref={topMarker} data-load-marker="older" />
          {data.loadingOlder && <p className="py-2 text-center text-xs text-muted-foreground">{kLoadingOlder}</p>}
          {empty && <EmptyStream filtered={filtered} />}
          {drawn.map((it, i) => (
            <StreamItemView key={it.key} item={it} group={groups[i]} tree={tree} contextId={contextId} />
          ))}
          {data.loadingNewer && <p className="py-2 text-center text-xs text-muted-foreground">{kLoadingNewer}</p>}
          <div ref={bottomMarker} data-load-marker="newer" className="h-2" />
          </ReaderModeContext.Provider>
        </div>
        {button && (
          <button
            type="button"
            className="absolute bottom-3 left-1/2 -translate-x-1/2 rounded-full border border-border bg-surface px-3 py-1 text-xs shadow-md"
            onClick={jumpLatest}
            data-jump-latest=""
          >
            {button}
          </button>
        )}
      </div>
      {selecting && <PromptBar visible={visible} />}
    </>
  );
}
