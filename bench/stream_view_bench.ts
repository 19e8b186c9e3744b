// The stream list rendered by the real components in Chromium: the first render of 100 roots
// with their threads against plain rows of the same texts, 100 against 300 roots, the longest
// frame while an older page is drawn (and, at the window's limit, the frame of the merge alone),
// and which rows change when one thread is refreshed.
// No JSX here, so the bench entry needs no transform of its own.
import { createElement, Fragment } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import type { StreamActions, StreamData } from "@pages/frame/sessions/streamSessions";
import { entry, link } from "@pages/frame/stream/fixtures";
import type { Entry, LinkView } from "@pages/frame/stream/types";
import { StreamList } from "@pages/views/streamView/StreamList";
import { mergeOlderPage } from "@pages/frame/stream/streamWindow";
// The pages' style sheet, put in only while the stream is measured: its rows are laid out as
// in the program, and its list is a box that scrolls.
import pageStyles from "@pages/frame/styles/shared.css?inline";

// A thread: a root, two thoughts below it (a closed branch) and an answer tied by a link.
function threads(count: number, firstAt: number, prefix: string): { entries: Entry[]; links: LinkView[] } {
  const entries: Entry[] = [];
  const links: LinkView[] = [];
  for (let i = 0; i < count; i++) {
    const at = firstAt + i * 60_000;
    const root = `${prefix}${i}`;
    entries.push(entry(root, at), entry(`${root}r1`, at + 1, { parent_id: root }));
    entries.push(entry(`${root}r2`, at + 2, { parent_id: root }), entry(`${root}a`, at + 3));
    links.push(link(`${root}l`, `${root}a`, root));
  }
  return { entries, links };
}

// Thought texts as people write them: plain lines, some Markdown, a link now and then.
function bodyOf(i: number): string {
  switch (i % 4) {
    case 0:
      return `Plain note number ${i} about the orchard and the pruning schedule for next week.`;
    case 1:
      return `**Decided**: move the *pear* trees to row ${i}.\n\n- water twice\n- mulch once`;
    case 2:
      return `See https://example.test/notes/${i} for the soil test, and ask about \`ph ${i}\`.`;
    default:
      return `Line one of note ${i}\nline two, kept as typed.`;
  }
}

function streamWindow(roots: number, firstAt = 1_700_000_000_000, prefix = "s") {
  const data = threads(roots, firstAt, prefix);
  const entries = data.entries.map((e, i) => ({ ...e, kind: "thought", body: bodyOf(i) }));
  return { entries, links: data.links, older: true, newer: false, flat: false };
}

/** `win` with an older page of `roots` roots merged in above it, as paging up gives it. */
function withOlderPage(win: ReturnType<typeof streamWindow>, roots: number) {
  const page = streamWindow(roots, win.entries[0].created_at - roots * 60_000 - 60_000, "o");
  return { ...win, entries: [...page.entries, ...win.entries], links: [...page.links, ...win.links] };
}

const noActions = {
  setFilter: () => {},
  loadOlder: () => {},
  loadNewer: () => {},
  jumpLatest: () => {},
  trimOldest: () => {},
  jumpAround: () => {},
} as unknown as StreamActions;

export const streamData = (win: StreamData["win"]): StreamData => ({
  head: { references: [], checkpoints: [] },
  win,
  filter: null,
  status: "ready",
  loadingOlder: false,
  loadingNewer: false,
});

function mountBox(): HTMLElement {
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;width:900px;height:700px;display:flex;flex-direction:column";
  document.body.append(box);
  return box;
}

/** Milliseconds of one synchronous render (commit and layout included) of `element`. */
function renderOnce(element: Parameters<ReturnType<typeof createRoot>["render"]>[0]) {
  const box = mountBox();
  const root = createRoot(box);
  const t0 = performance.now();
  flushSync(() => root.render(element));
  void box.offsetHeight;
  const ms = performance.now() - t0;
  return { ms, root, box };
}

function medianOf(runs: number, work: () => number): number {
  const samples = Array.from({ length: runs }, work).sort((a, b) => a - b);
  return samples[Math.floor(runs / 2)];
}

/** The longest task the page ran while `work` went on and how many passed 50 ms (0 when none did). */
export async function longFramesWhile(work: () => Promise<void>): Promise<{ longest: number; over50: number }> {
  // Let the task that called this end first: it would count as one long task itself.
  await new Promise((resolve) => setTimeout(resolve, 50));
  const durations: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) durations.push(e.duration);
  });
  observer.observe({ type: "longtask" });
  await work();
  for (const e of observer.takeRecords()) durations.push(e.duration);
  observer.disconnect();
  return { longest: Math.max(0, ...durations), over50: durations.filter((d) => d > 50).length };
}

/** The longest task the page ran while `work` went on, in milliseconds (0 when none passed 50 ms). */
export async function longestFrameWhile(work: () => Promise<void>): Promise<number> {
  return (await longFramesWhile(work)).longest;
}

/** The key and offset of the first item whose bottom is below the list's top, as a reader sees it. */
function topItem(list: HTMLElement): { key: string; offset: number } | null {
  const top = list.getBoundingClientRect().top;
  for (const el of list.querySelectorAll<HTMLElement>("[data-item-key]")) {
    const r = el.getBoundingClientRect();
    if (r.bottom > top) return { key: el.getAttribute("data-item-key")!, offset: r.top - top };
  }
  return null;
}

/** How far the item `key` is below the list's top, or null when it is not drawn. */
function offsetOf(list: HTMLElement, key: string): number | null {
  const el = list.querySelector<HTMLElement>(`[data-item-key="${CSS.escape(key)}"]`);
  return el ? el.getBoundingClientRect().top - list.getBoundingClientRect().top : null;
}

export async function streamViewBench() {
  const sheet = document.createElement("style");
  sheet.textContent = pageStyles;
  document.head.append(sheet);
  try {
    return await measureStream();
  } finally {
    sheet.remove();
  }
}

/**
 * The frame that takes an older page at the window's limit on its own: the render of the merged
 * window, its commit and the layout after it, the median of seven fresh lists read from the top.
 * Unlike the longest task, it leaves out the frames after, which draw the page's items.
 */
async function mergeFrameAtLimit(list: (win: ReturnType<typeof streamWindow>) => ReturnType<typeof createElement>) {
  const samples: number[] = [];
  for (let run = 0; run < 7; run++) {
    const box = mountBox();
    const root = createRoot(box);
    const full = streamWindow(300);
    flushSync(() => root.render(list(full)));
    box.querySelector<HTMLElement>("[data-stream-list]")!.scrollTop = 0;
    await new Promise((resolve) => setTimeout(resolve, 100));
    const page = streamWindow(100, full.entries[0].created_at - 101 * 60_000, "o");
    const merged = mergeOlderPage(full, { entries: page.entries, links: page.links, older: true, newer: false });
    const t0 = performance.now();
    flushSync(() => root.render(list(merged)));
    void box.offsetHeight;
    samples.push(performance.now() - t0);
    root.unmount();
    box.remove();
  }
  return samples.sort((a, b) => a - b)[3];
}

async function measureStream() {
  const list = (win: ReturnType<typeof streamWindow>) =>
    createElement(StreamList, { contextId: "c1", panelId: "p", data: streamData(win), actions: noActions });
  const plain = (win: ReturnType<typeof streamWindow>) =>
    createElement(
      Fragment,
      null,
      win.entries.map((e) => createElement("div", { key: e.id }, (e as { body: string }).body)),
    );
  const time = (make: () => Parameters<ReturnType<typeof createRoot>["render"]>[0]) =>
    medianOf(7, () => {
      const { ms, root, box } = renderOnce(make());
      root.unmount();
      box.remove();
      return ms;
    });
  const w100 = streamWindow(100);
  const w300 = streamWindow(300);
  const first100 = time(() => list(w100));
  const plain100 = time(() => plain(w100));
  const first300 = time(() => list(w300));

  const older = streamWindow(200);
  const { root, box } = renderOnce(list(older));
  await new Promise((resolve) => setTimeout(resolve, 300));

  // One thread refreshed: which rows' text changed in the document.
  const changedRows = new Set<string>();
  const observer = new MutationObserver((records) => {
    for (const r of records) {
      const row = (r.target instanceof Element ? r.target : r.target.parentElement)?.closest("[data-entry]");
      if (row) changedRows.add(row.getAttribute("data-entry")!);
    }
  });
  observer.observe(box, { subtree: true, childList: true, characterData: true, attributes: true });
  const refreshed = {
    ...older,
    entries: older.entries.map((e) => (e.id === "s150" ? { ...e, rev: 2, updated_at: e.updated_at + 1, body: "Edited" } : e)),
  };
  const t1 = performance.now();
  flushSync(() => root.render(list(refreshed)));
  // The list draws its window as a transition: let it finish.
  await new Promise((resolve) => setTimeout(resolve, 300));
  const refreshMs = performance.now() - t1 - 300;
  for (const r of observer.takeRecords()) {
    const row = (r.target instanceof Element ? r.target : r.target.parentElement)?.closest("[data-entry]");
    if (row) changedRows.add(row.getAttribute("data-entry")!);
  }
  observer.disconnect();
  root.unmount();
  box.remove();
  // An older page of 100 roots arriving above a window of 100 read from its top, drawn the way
  // the page draws it; the item at the top must stay where it was.
  const box2 = mountBox();
  const root2 = createRoot(box2);
  flushSync(() => root2.render(list(w100)));
  const scroller = box2.querySelector<HTMLElement>("[data-stream-list]")!;
  scroller.scrollTop = 0;
  await new Promise((resolve) => setTimeout(resolve, 100));
  const placeBefore = topItem(scroller);
  const frames = await longFramesWhile(async () => {
    root2.render(list(withOlderPage(w100, 100)));
    await new Promise((resolve) => setTimeout(resolve, 1500));
  });
  const offsetAfter = placeBefore ? offsetOf(scroller, placeBefore.key) : null;
  const drawnAfter = box2.querySelectorAll("[data-stream-list] [data-item-key]").length;
  root2.unmount();
  box2.remove();
  // The same at the window's limit: a full window of 300 read from its top takes an older page
  // of 100, and its newest 100 roots leave, as paging up a long stream does.
  const box3 = mountBox();
  const root3 = createRoot(box3);
  const full300 = streamWindow(300);
  flushSync(() => root3.render(list(full300)));
  const scroller3 = box3.querySelector<HTMLElement>("[data-stream-list]")!;
  scroller3.scrollTop = 0;
  await new Promise((resolve) => setTimeout(resolve, 100));
  const page = streamWindow(100, full300.entries[0].created_at - 101 * 60_000, "o");
  const full = await longFramesWhile(async () => {
    root3.render(list(mergeOlderPage(full300, { entries: page.entries, links: page.links, older: true, newer: false })));
    await new Promise((resolve) => setTimeout(resolve, 1500));
  });
  const fullDrawnAfter = box3.querySelectorAll("[data-stream-list] [data-item-key]").length;
  root3.unmount();
  box3.remove();
  const mergeFrame = await mergeFrameAtLimit(list);
  return {
    olderPageAtLimitMs: full.longest,
    olderPageAtLimitLongFrames: full.over50,
    olderPageAtLimitItemsDrawn: fullDrawnAfter,
    olderPageAtLimitMergeFrameMs: mergeFrame,
    olderPageMs: frames.longest,
    olderPageLongFrames: frames.over50,
    olderPageItemsDrawn: drawnAfter,
    olderPagePlaceMovedPx: placeBefore && offsetAfter !== null ? Math.abs(offsetAfter - placeBefore.offset) : null,
    first100,
    plain100,
    first300,
    perRow100: first100 / 100,
    perRow300: first300 / 300,
    refreshMs,
    refreshedRows: [...changedRows],
  };
}

