import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChangeBatch, ChangeEvent } from "../changes/changeTypes";
import { emptyPlan, type RefreshContext, type RefreshPlan } from "../changes/refreshPlan";
import { createDataStore } from "../store/dataStore";
import type { ContextSummary } from "../store/mergeSummaries";
import { createSync, type StreamRefresh } from "./sync";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const ctx = (id: string, last_active_at = 1, parent_id: string | null = null): ContextSummary => ({
  id,
  last_active_at,
  parent_id,
});

const event = (entity: string, over: Partial<ChangeEvent> = {}): ChangeEvent => ({
  entity,
  op: "updated",
  id: null,
  context_id: null,
  parent_id: null,
  ends: [],
  ...over,
});

const noStream: RefreshContext = {
  openId: null,
  hasEntry: () => false,
  linkedEntries: () => [],
  headMentions: () => false,
  childrenOf: () => [],
  filtered: false,
};

function setup() {
  const order: string[] = [];
  const commands = {
    context: {
      list: vi.fn(async () => {
        order.push("context_list");
        return [ctx("a"), ctx("b")];
      }),
      summaries: vi.fn(async (ids: string[]) => {
        order.push("context_summaries");
        return ids.map((id) => ctx(id, 5));
      }),
    },
    folder: {
      list: vi.fn(async () => {
        order.push("folder_list");
        return [];
      }),
    },
    capture: {
      inboxCount: vi.fn(async () => {
        order.push("capture_inbox_count");
        return 3;
      }),
    },
  };
  const data = createDataStore(commands);
  const streams = {
    refreshContext: { ...noStream },
    apply: vi.fn(async (_plan: RefreshPlan) => void order.push("streams")),
    clearCache: vi.fn(() => void order.push("clearCache")),
  } satisfies StreamRefresh;
  const errors: string[] = [];
  const since = vi.fn(async (_after: number): Promise<ChangeBatch> => ({ seq: 0, first_seq: 0, events: [], overflow: false }));
  const seq = vi.fn(async () => {
    order.push("change_seq");
    return 5;
  });
  const sync = createSync({
    seq,
    since,
    data,
    streams,
    toast: { info: vi.fn(), error: (text) => void errors.push(text) },
    errorText: (value) => (value instanceof Error ? value.message : String(value)),
  });
  return { sync, data, commands, streams, errors, order, since, seq };
}

const plan = (over: Partial<RefreshPlan>): RefreshPlan => ({ ...emptyPlan(), ...over });

describe("startSync", () => {
  it("reads the number, then the data, then starts the feed at that number", async () => {
    const { sync, data, order } = setup();
    sync.feed.push({ seq: 5, first_seq: 5, events: [event("folder")], overflow: false });
    sync.feed.push({ seq: 6, first_seq: 6, events: [event("capture")], overflow: false });
    await sync.startSync();
    expect(order).toEqual(["change_seq", "context_list", "folder_list", "capture_inbox_count"]);
    expect(data.getState().loaded).toBe(true);
    expect(sync.feed.ready).toBe(true);
    // The early batch the number covers is dropped; the later one is handled.
    expect(sync.feed.lastSeq).toBe(6);
    order.length = 0;
    await vi.advanceTimersByTimeAsync(40);
    expect(order.filter((o) => o !== "streams")).toEqual(["capture_inbox_count"]);
  });

  it("fails, and leaves the feed waiting, when a command fails", async () => {
    const { sync, commands } = setup();
    commands.folder.list.mockRejectedValueOnce("Command folder_list not found");
    await expect(sync.startSync()).rejects.toBe("Command folder_list not found");
    expect(sync.feed.ready).toBe(false);
  });
});

describe("applyRefreshPlan", () => {
  it("a full reload clears the session cache, bumps every stamp and reloads data and streams", async () => {
    const { sync, data, streams, order } = setup();
    await sync.applyRefreshPlan(plan({ full: true, folders: false, summaries: new Set(["x"]) }));
    expect(order.slice(0, 1)).toEqual(["clearCache"]);
    expect(order.slice(1).sort()).toEqual(["capture_inbox_count", "context_list", "folder_list", "streams"]);
    // `touch` added one to every stamp, the reload one more.
    expect(data.getState().stamps).toEqual({ inbox: 2, knowledge: 2, archive: 2 });
    expect(streams.apply).toHaveBeenCalledWith(expect.objectContaining({ full: true }));
  });

  it.each<[string, Partial<RefreshPlan>, string[]]>([
    ["changed contexts by summaries", { summaries: new Set(["a"]) }, ["context_summaries"]],
    ["200 contexts still by summaries", { summaries: new Set(Array.from({ length: 200 }, (_, i) => `c${i}`)) }, ["context_summaries"]],
    ["201 contexts by the whole list", { summaries: new Set(Array.from({ length: 201 }, (_, i) => `c${i}`)) }, ["context_list"]],
    ["a list-wide change by the whole list", { allSummaries: true, summaries: new Set(["a"]) }, ["context_list"]],
    ["folders", { folders: true }, ["folder_list"]],
    ["the Inbox count", { inbox: true }, ["capture_inbox_count"]],
    ["only stamps", { knowledge: true, archive: true }, []],
  ])("reloads %s, and always hands the plan to the streams", async (_, over, reads) => {
    const { sync, streams, order } = setup();
    const p = plan(over);
    await sync.applyRefreshPlan(p);
    expect(order.filter((o) => o !== "streams").sort()).toEqual(reads);
    expect(streams.apply).toHaveBeenCalledWith(p);
    expect(streams.clearCache).not.toHaveBeenCalled();
  });

  it("bumps only the stamps the plan names", async () => {
    const { sync, data } = setup();
    await sync.applyRefreshPlan(plan({ knowledge: true }));
    expect(data.getState().stamps).toEqual({ inbox: 0, knowledge: 1, archive: 0 });
  });

  it("waits for every task and shows only the first failure", async () => {
    const { sync, commands, streams, errors, data } = setup();
    commands.context.summaries.mockRejectedValueOnce(new Error("summaries failed"));
    commands.folder.list.mockRejectedValueOnce(new Error("folders failed"));
    streams.apply.mockRejectedValueOnce(new Error("streams failed"));
    await sync.applyRefreshPlan(plan({ summaries: new Set(["a"]), folders: true, inbox: true }));
    expect(errors).toEqual(["summaries failed"]);
    expect(data.getState().inboxCount).toBe(3);
  });
});

describe("handleChanges", () => {
  it("plans with the live stream's view, applies the plan, then tells every listener in order", async () => {
    const { sync, streams, order } = setup();
    streams.refreshContext.openId = "open";
    const heard: string[] = [];
    sync.onChanges((events, overflow) => void heard.push(`first ${events.length} ${overflow}`));
    sync.onChanges(() => void heard.push("second"));
    await sync.handleChanges([event("checkpoint", { context_id: "open" })], false);
    const given = streams.apply.mock.calls[0][0];
    expect(given.head).toBe(true);
    expect([...given.summaries]).toEqual(["open"]);
    expect(order).toContain("context_summaries");
    expect(heard).toEqual(["first 1 false", "second"]);
  });

  it("applies nothing for a plan that asks for nothing, and still tells the listeners", async () => {
    const { sync, streams } = setup();
    const listener = vi.fn();
    sync.onChanges(listener);
    await sync.handleChanges([event("ai_policy")], false);
    expect(streams.apply).not.toHaveBeenCalled();
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("a listener that throws is shown and does not stop the next one; unregistered ones hear nothing", async () => {
    const { sync, errors } = setup();
    const later = vi.fn();
    const gone = vi.fn();
    sync.onChanges(() => {
      throw new Error("listener broke");
    });
    const off = sync.onChanges(gone);
    sync.onChanges(later);
    off();
    await sync.handleChanges([event("folder")], false);
    expect(errors).toEqual(["listener broke"]);
    expect(later).toHaveBeenCalledTimes(1);
    expect(gone).not.toHaveBeenCalled();
  });

  it("a planner that throws is shown and the listeners still run", async () => {
    const { sync, streams, errors } = setup();
    streams.refreshContext.childrenOf = () => {
      throw new Error("no children");
    };
    const listener = vi.fn();
    sync.onChanges(listener);
    await sync.handleChanges([event("context", { id: "a" })], false);
    expect(errors).toEqual(["no children"]);
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("the page's feed", () => {
  it("a catch-up that fails ends in one full reload", async () => {
    const { sync, since, streams, data } = setup();
    await sync.startSync();
    since.mockRejectedValueOnce("state not managed");
    await sync.feed.catchUp();
    await vi.advanceTimersByTimeAsync(40);
    expect(streams.clearCache).toHaveBeenCalledTimes(1);
    expect(streams.apply).toHaveBeenCalledWith(expect.objectContaining({ full: true }));
    expect(data.getState().stamps.inbox).toBe(3);
  });

  it("a gap is repaired from the last number seen", async () => {
    const { sync, since, order } = setup();
    await sync.startSync();
    since.mockResolvedValueOnce({ seq: 8, first_seq: 6, events: [event("folder"), event("capture")], overflow: false });
    sync.feed.push({ seq: 8, first_seq: 8, events: [event("capture")], overflow: false });
    expect(since).toHaveBeenCalledWith(5);
    order.length = 0;
    await vi.advanceTimersByTimeAsync(40);
    expect(order.sort()).toEqual(["capture_inbox_count", "folder_list", "streams"]);
    expect(sync.feed.handledSeq).toBe(8);
  });
});
