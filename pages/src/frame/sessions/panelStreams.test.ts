import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PageCommandError } from "../commands/pageCommandError";
import type { StreamPageReply } from "../stream/types";
import { createPanelStreams, panelStreamKey, type ChangeListener, type PanelStreamDeps } from "./panelStreams";
import { clearSpots, rememberSpot } from "./spots";
import { createStreamSessions } from "./streamSessions";
import { deferred, event, flush, page, sessionDeps } from "./testSessions";

function setup(over: Partial<PanelStreamDeps> = {}) {
  let seq = 0;
  const sessions = createStreamSessions(sessionDeps());
  sessions.setHandledSeqGetter(() => seq);
  let listener: ChangeListener | null = null;
  const deps = {
    head: vi.fn(async (id: string) => ({ id })),
    page: vi.fn(async (_q: unknown) => page()),
    threads: vi.fn(async (_ids: string[]) => ({ threads: [], links: [] })),
    showError: vi.fn((_t: string) => {}),
    closePanelsOfSubject: vi.fn((_id: string) => {}),
    childrenOf: () => [],
    sessions,
    changes: vi.fn((l: ChangeListener) => {
      listener = l;
      return () => {
        listener = null;
      };
    }),
  };
  const p = createPanelStreams({ ...deps, ...over });
  return {
    deps,
    p,
    sessions,
    setSeq: (n: number) => (seq = n),
    emit: (events: Parameters<ChangeListener>[0], overflow = false) => listener?.(events, overflow),
    listening: () => listener !== null,
    stream: (context = "c1", panel = "p2") => p.store.getState().streams[panelStreamKey(context, panel)],
  };
}

const queries = (fn: { mock: { calls: unknown[][] } }) => fn.mock.calls.map((c) => c[0]);

beforeEach(() => {
  clearSpots();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe("panel stream watch", () => {
  it("loads once for several watchers and leaves the store with the last one", async () => {
    const t = setup();
    const off1 = t.p.watchPanelStream("c1", "p2");
    const off2 = t.p.watchPanelStream("c1", "p2");
    expect(t.stream()?.status).toBe("loading");
    expect(t.listening()).toBe(true);
    await flush();
    expect(t.deps.page).toHaveBeenCalledTimes(1);
    expect(t.stream()?.status).toBe("ready");
    off1();
    off1(); // a second call counts nothing
    expect(t.p.watches.get("p2|c1")?.watchers).toBe(1);
    expect(t.stream()).toBeDefined();
    off2();
    expect(t.stream()).toBeUndefined();
    expect(t.listening()).toBe(false);
    expect(t.sessions.cache.has("c1")).toBe(true);
  });

  it("is not cached when left while its load still runs, and the late answer is dropped", async () => {
    const t = setup();
    const late = deferred<StreamPageReply>();
    t.deps.page.mockImplementationOnce(() => late.promise);
    const off = t.p.watchPanelStream("c1", "p2");
    off();
    late.resolve(page());
    await flush();
    expect(t.stream()).toBeUndefined();
    expect(t.sessions.cache.has("c1")).toBe(false);
  });

  it.each([
    { name: "the feed has not moved", moved: false, pages: 0 },
    { name: "the feed moved on", moved: true, pages: 1 },
  ])("starts from a cached session only when exact: $name", async ({ moved, pages }) => {
    const t = setup();
    t.setSeq(7);
    t.sessions.cacheStreamSession("c1", { head: { id: "c1" }, win: { ...page(), flat: false }, filter: null });
    if (moved) t.setSeq(8);
    t.p.watchPanelStream("c1", "p2");
    expect(t.stream()?.status).toBe(moved ? "loading" : "ready");
    await flush();
    expect(t.deps.page).toHaveBeenCalledTimes(pages);
  });

  it("loads at the panel's own remembered spot", async () => {
    const t = setup();
    rememberSpot("c1", { key: "k", cursor: "10:e1", offset: 0, atEnd: false }, "p2");
    t.p.watchPanelStream("c1", "p2");
    await flush();
    expect(queries(t.deps.page)[0]).toEqual({ context_id: "c1", limit: 100, around: "10:e1" });
  });

  it("a context found gone marks the stream and closes its panels", async () => {
    const t = setup({
      head: vi.fn(async () => {
        throw new PageCommandError("not_found", "no such context");
      }),
    });
    t.p.watchPanelStream("c1", "p2");
    await flush();
    expect(t.stream()?.status).toBe("gone");
    expect(t.deps.closePanelsOfSubject).toHaveBeenCalledWith("c1");
    expect(t.deps.showError).not.toHaveBeenCalled();
  });
});

describe("panel streams following changes", () => {
  it("gathers for 40 ms from the first batch, not restarted by later ones", async () => {
    const t = setup();
    t.p.watchPanelStream("c1", "p2");
    await flush();
    t.emit([event("entry", "updated", "e1", "c1")]);
    await vi.advanceTimersByTimeAsync(30);
    t.emit([event("entry", "updated", "e2", "c1")]);
    await vi.advanceTimersByTimeAsync(9);
    expect(t.deps.threads).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(t.deps.threads).toHaveBeenCalledTimes(1);
    expect(t.deps.threads).toHaveBeenCalledWith(["e1", "e2"]);
    expect(t.deps.head).toHaveBeenCalledTimes(2);
    expect(t.deps.page).toHaveBeenCalledTimes(1);
  });

  it("ignores events of other contexts' unloaded thoughts", async () => {
    const t = setup();
    t.p.watchPanelStream("c1", "p2");
    await flush();
    t.emit([event("entry", "updated", "x9", "c2")]);
    await vi.advanceTimersByTimeAsync(100);
    expect(t.deps.threads).not.toHaveBeenCalled();
    expect(t.deps.head).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "a filtered window reloads whole", filter: { kind: "question" }, events: [event("entry", "updated", "e1", "c1")], overflow: false },
    { name: "an overflow reloads", filter: null, events: [], overflow: true },
  ])("$name at its place", async ({ filter, events, overflow }) => {
    const t = setup();
    t.p.watchPanelStream("c1", "p2");
    await flush();
    if (filter) await t.p.panelStreamActions.setFilter("c1", "p2", filter);
    const before = t.deps.page.mock.calls.length;
    t.emit(events, overflow);
    await vi.advanceTimersByTimeAsync(40);
    await flush();
    expect(t.deps.page).toHaveBeenCalledTimes(before + 1);
    expect(t.deps.threads).not.toHaveBeenCalled();
    expect(t.stream()?.filter).toEqual(filter);
  });

  it("a deleted context closes its panels once and marks each stream gone", async () => {
    const t = setup();
    t.p.watchPanelStream("c1", "p2");
    t.p.watchPanelStream("c1", "p3");
    t.p.watchPanelStream("c2", "p4");
    await flush();
    t.emit([event("context", "deleted", "c1", null)]);
    expect(t.stream("c1", "p2")?.status).toBe("gone");
    expect(t.stream("c1", "p3")?.status).toBe("gone");
    expect(t.stream("c2", "p4")?.status).toBe("ready");
    expect(t.deps.closePanelsOfSubject).toHaveBeenCalledTimes(1);
  });

  it("runs a reload asked for during a stream's first load when that load ends", async () => {
    const t = setup();
    const first = deferred<StreamPageReply>();
    t.deps.page.mockImplementationOnce(() => first.promise);
    t.p.watchPanelStream("c1", "p2");
    t.emit([], true);
    await vi.advanceTimersByTimeAsync(40);
    expect(t.deps.page).toHaveBeenCalledTimes(1);
    first.resolve(page());
    await flush();
    expect(t.deps.page).toHaveBeenCalledTimes(2);
  });

  it("carries out a reload asked for while an older page loads once the page is merged", async () => {
    const t = setup();
    t.deps.page.mockImplementation(async () => page(true, false));
    t.p.watchPanelStream("c1", "p2");
    await flush();
    const older = deferred<StreamPageReply>();
    t.deps.page.mockImplementationOnce(() => older.promise);
    const paging = t.p.panelStreamActions.loadOlder("c1", "p2");
    t.emit([], true);
    t.emit([event("context", "updated", "c1", null)]);
    await vi.advanceTimersByTimeAsync(40);
    expect(t.deps.page).toHaveBeenCalledTimes(2);
    older.resolve(page(false, false, [["e0", 5]]));
    await paging;
    await flush();
    expect(queries(t.deps.page).map((q) => Object.keys(q as object).sort().join(","))).toEqual([
      "context_id,limit",
      "before,context_id,limit",
      "context_id,limit",
    ]);
    expect(t.stream()?.loadingOlder).toBe(false);
  });

  it("keeps a jump asked for during a load instead of reloading at the old place", async () => {
    const t = setup();
    const first = deferred<StreamPageReply>();
    t.deps.page.mockImplementationOnce(() => first.promise);
    t.p.watchPanelStream("c1", "p2");
    void t.p.panelStreamActions.jumpAround("c1", "p2", "20:e2");
    t.emit([], true);
    first.resolve(page());
    await flush();
    expect(queries(t.deps.page)).toEqual([
      { context_id: "c1", limit: 100 },
      { context_id: "c1", limit: 100, around: "20:e2" },
    ]);
  });

  it("no timer survives the last unwatch", async () => {
    const t = setup();
    const off = t.p.watchPanelStream("c1", "p2");
    await flush();
    t.emit([event("entry", "updated", "e1", "c1")]);
    off();
    await vi.advanceTimersByTimeAsync(100);
    expect(t.deps.threads).not.toHaveBeenCalled();
    expect(t.sessions.cache.has("c1")).toBe(false);
  });
});

describe("panel stream actions", () => {
  it("setFilter loads the newest filtered page; jumpAround drops the filter", async () => {
    const t = setup();
    rememberSpot("c1", { key: "k", cursor: "10:e1", offset: 0, atEnd: false }, "p2");
    t.p.watchPanelStream("c1", "p2");
    await flush();
    await t.p.panelStreamActions.setFilter("c1", "p2", { kind: "question" });
    await t.p.panelStreamActions.setFilter("c1", "p2", { kind: "question" });
    expect(t.stream()?.win?.flat).toBe(true);
    await t.p.panelStreamActions.jumpAround("c1", "p2", "20:e2");
    expect(queries(t.deps.page).slice(1)).toEqual([
      { context_id: "c1", limit: 100, filter: { kind: "question" } },
      { context_id: "c1", limit: 100, around: "20:e2" },
    ]);
    expect(t.stream()?.filter).toBeNull();
  });

  it.each([
    { newer: false, pages: 1 },
    { newer: true, pages: 2 },
  ])("jumpLatest with newer=$newer asks $pages page(s) in all", async ({ newer, pages }) => {
    const t = setup();
    t.deps.page.mockImplementation(async () => page(false, newer));
    t.p.watchPanelStream("c1", "p2");
    await flush();
    await t.p.panelStreamActions.jumpLatest("c1", "p2");
    expect(t.deps.page).toHaveBeenCalledTimes(pages);
  });

  it("a failed page clears its flag and shows the error", async () => {
    const t = setup();
    t.deps.page.mockImplementation(async () => page(false, true));
    t.p.watchPanelStream("c1", "p2");
    await flush();
    t.deps.page.mockImplementationOnce(async () => {
      throw new PageCommandError("io", "disk unreadable");
    });
    await t.p.panelStreamActions.loadNewer("c1", "p2");
    expect(t.deps.page.mock.calls[1][0]).toEqual({ context_id: "c1", limit: 100, after: "20:e2" });
    expect(t.stream()?.loadingNewer).toBe(false);
    expect(t.deps.showError).toHaveBeenCalledWith("disk unreadable");
  });
});
