// Runs inside Chromium over the real page modules; pages_bench.mjs builds and serves it.
// Commands are answered from memory at once, so the times are the page's own work.
import { ChangeFeed } from "@pages/frame/changes/changeFeed";
import type { ChangeBatch } from "@pages/frame/changes/changeTypes";
import { contextRefresh } from "@pages/frame/changes/contextRefresh";
import { planRefresh } from "@pages/frame/changes/refreshPlan";
import { applyStreamRefreshTo } from "@pages/frame/sessions/applyStreamRefresh";
import { createStreamSessions } from "@pages/frame/sessions/streamSessions";
import { createDataStore } from "@pages/frame/store/dataStore";
import { entry, link } from "@pages/frame/stream/fixtures";
import { mergeOlderPage, toWindow } from "@pages/frame/stream/streamWindow";
import { buildThreadTree } from "@pages/frame/stream/threadTree";
import { archiveBench, contextListBench } from "./context_list_bench";
import { filterBarBench } from "./filter_bar_bench";
import { readerBench } from "./reader_bench";
import { notebookViewBench } from "./notebook_view_bench";
import { inboxViewBench } from "./inbox_view_bench";
import { streamViewBench } from "./stream_view_bench";
import { contextHeaderBench } from "./context_header_bench";
import { switchRowsBench } from "./switch_rows_bench";
import { proposalsBench } from "./proposals_bench";
import { tutorialGuideBench } from "./tutorial_guide_bench";
import { draftReviewBench } from "./draft_review_bench";
import type { Entry, LinkView, StreamPageReply } from "@pages/frame/stream/types";

interface Timing {
  median: number;
  p95: number;
  runs: number;
}

// A thread: a root, two replies under it and an answer tied by a link.
function threads(count: number, firstAt: number, prefix: string): { entries: Entry[]; links: LinkView[] } {
  const entries: Entry[] = [];
  const links: LinkView[] = [];
  for (let i = 0; i < count; i++) {
    const at = firstAt + i * 10;
    const root = `${prefix}${i}`;
    entries.push(entry(root, at));
    entries.push(entry(`${root}r1`, at + 1, { parent_id: root }));
    entries.push(entry(`${root}r2`, at + 2, { parent_id: root }));
    entries.push(entry(`${root}a`, at + 3));
    links.push(link(`${root}l`, `${root}a`, root));
  }
  return { entries, links };
}

function time(runs: number, work: () => void): Timing {
  for (let i = 0; i < 10; i++) work();
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    work();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(runs / 2)], p95: samples[Math.floor(runs * 0.95)], runs };
}

function treeAndMerge() {
  const current = threads(300, 10_000, "t");
  const older = threads(100, 5_000, "o");
  const win = toWindow({ ...current, older: true, newer: false }, false);
  const page: StreamPageReply = { ...older, older: true, newer: false };
  return {
    tree: time(200, () => void buildThreadTree(current.entries, current.links)),
    merge: time(100, () => void mergeOlderPage(win, page)),
  };
}

async function burst(batches: number) {
  const data = threads(300, 10_000, "t");
  const reply: StreamPageReply = { ...data, older: true, newer: false };
  const threadOf = (id: string) => id.replace(/(r1|r2|a)$/, "");
  // The stand-in for entry_threads answers from an index, so its own cost stays out of the times.
  const byThread = new Map<string, Entry[]>();
  for (const e of data.entries) byThread.set(threadOf(e.id), [...(byThread.get(threadOf(e.id)) ?? []), e]);
  const linkByRoot = new Map(data.links.map((l) => [l.link.to_id, l] as const));
  const sessions = createStreamSessions({
    head: async (id) => ({ id }),
    page: async () => reply,
    threads: async (ids) => {
      const roots = new Set(ids.map(threadOf));
      return {
        threads: [...roots].map((root) => ({ root_id: root, entries: byThread.get(root) ?? [] })),
        links: [...roots].flatMap((root) => linkByRoot.get(root) ?? []),
      };
    },
    since: async (after) => ({ seq: after, first_seq: after, events: [], overflow: false }),
    showError: (text) => console.error(text),
    clearActiveContext: () => {},
    childrenOf: () => [],
  });
  const store = createDataStore({
    context: {
      list: async () => [],
      summaries: async (ids) => ids.map((id) => ({ id, title: id, last_active_at: 1, parent_id: null })),
    },
    folder: { list: async () => [] },
    capture: { inboxCount: async () => 0 },
  });
  sessions.attachStreamSession("c1", "p");
  for (let i = 0; i < 20 && !sessions.store.getState().session?.win; i++) await Promise.resolve();

  let plans = 0;
  let handleMs = 0;
  let planMs = 0;
  let handled!: () => void;
  const done = new Promise<void>((resolve) => (handled = resolve));
  const feed = new ChangeFeed({
    fetchSince: async () => ({ seq: 0, first_seq: 0, events: [], overflow: false }),
    handle: async (events, overflow) => {
      const t0 = performance.now();
      plans += 1;
      const plan = planRefresh(events, overflow, sessions.refreshContext);
      planMs += performance.now() - t0;
      const refresh = contextRefresh(plan);
      const dataState = store.getState();
      await Promise.allSettled([
        refresh.kind === "summaries" ? dataState.refreshSummaries(refresh.ids) : undefined,
        applyStreamRefreshTo(sessions, plan),
      ]);
      handleMs += performance.now() - t0;
      handled();
    },
  });
  feed.start(0);

  const loaded = data.entries;
  const list: ChangeBatch[] = [];
  for (let seq = 1; seq <= batches; seq++) {
    const e = loaded[(seq * 7) % loaded.length];
    list.push({
      seq,
      first_seq: seq,
      overflow: false,
      events: [{ entity: "entry", op: "updated", id: e.id, context_id: "c1", parent_id: e.parent_id, ends: [] }],
    });
  }
  const t0 = performance.now();
  for (const batch of list) feed.push(batch);
  const pushMs = performance.now() - t0;
  await done;
  await new Promise((resolve) => setTimeout(resolve, 100)); // a second plan would show here
  return { batches, plans, pushMs, planMs, handleMs, mainThreadMs: pushMs + handleMs };
}

declare global {
  interface Window {
    __benchResults?: unknown;
  }
}

(async () => {
  try {
    window.__benchResults = {
      ...treeAndMerge(),
      burst: await burst(500),
      contextList: contextListBench(),
      archive: archiveBench(),
      stream: await streamViewBench(),
      filterBar: filterBarBench(),
      // Before the header: it sets up the stand-in bridge the header finds.
      reader: await readerBench(),
      header: await contextHeaderBench(),
      notebook: notebookViewBench(),
      inbox: await inboxViewBench(),
      switchRows: switchRowsBench(),
      proposals: await proposalsBench(),
      tutorial: tutorialGuideBench(),
      draftReview: await draftReviewBench(),
    };
  } catch (e) {
    window.__benchResults = { error: String(e) };
  }
})();
