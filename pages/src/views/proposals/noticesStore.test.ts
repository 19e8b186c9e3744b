import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createProposalNoticesStore, createRefreshSchedule, refreshProposalNotices } from "./noticesStore";
import { proposal } from "./proposalFixtures";

const commands = (notices: unknown, counts: unknown) => ({
  notices: vi.fn(() => (notices instanceof Error ? Promise.reject(notices) : Promise.resolve(notices))),
  unreadCounts: vi.fn(() => (counts instanceof Error ? Promise.reject(counts) : Promise.resolve(counts))),
});

describe("refreshing the proposal notices", () => {
  it("puts in the notices and the counts per context", async () => {
    const store = createProposalNoticesStore();
    await refreshProposalNotices(
      store,
      commands([proposal("1")], [
        { context_id: "b", unread: 2 },
        { context_id: "a", unread: 1 },
      ]),
    );
    expect(store.getState().notices.map((p) => p.id)).toEqual(["1"]);
    expect(store.getState().counts).toEqual({ a: 1, b: 2 });
  });

  it("keeps the lists it holds when nothing changed, whatever the order of the counts", async () => {
    const store = createProposalNoticesStore();
    await refreshProposalNotices(store, commands([proposal("1")], [{ context_id: "a", unread: 1 }, { context_id: "b", unread: 2 }]));
    const { notices, counts } = store.getState();
    const seen = vi.fn();
    store.subscribe(seen);
    await refreshProposalNotices(store, commands([proposal("1")], [{ context_id: "b", unread: 2 }, { context_id: "a", unread: 1 }]));
    expect(store.getState().notices).toBe(notices);
    expect(store.getState().counts).toBe(counts);
    expect(seen).not.toHaveBeenCalled();
  });

  it("replaces only the list that changed", async () => {
    const store = createProposalNoticesStore();
    await refreshProposalNotices(store, commands([proposal("1")], [{ context_id: "a", unread: 1 }]));
    const { counts } = store.getState();
    await refreshProposalNotices(store, commands([proposal("1", { title: "Renamed" })], [{ context_id: "a", unread: 1 }]));
    expect(store.getState().notices[0].title).toBe("Renamed");
    expect(store.getState().counts).toBe(counts);
  });

  it.each([
    ["the notices fail", new Error("closing"), []],
    ["the counts fail", [], new Error("closing")],
    ["a reply is not a list", null, []],
  ])("leaves the store as it was when %s", async (_, notices, counts) => {
    const store = createProposalNoticesStore();
    await refreshProposalNotices(store, commands([proposal("1")], [{ context_id: "a", unread: 1 }]));
    const before = store.getState();
    await refreshProposalNotices(store, commands(notices, counts));
    expect(store.getState().notices).toBe(before.notices);
    expect(store.getState().counts).toBe(before.counts);
  });

  it("stores a panel's title once, unchanged when it is the same", () => {
    const store = createProposalNoticesStore();
    store.getState().setTitle("p", "Hull plan");
    const titles = store.getState().titles;
    store.getState().setTitle("p", "Hull plan");
    expect(store.getState().titles).toBe(titles);
    store.getState().setTitle("p", "Hull plan, v2");
    expect(store.getState().titles).toEqual({ p: "Hull plan, v2" });
  });
});

describe("the refresh schedule", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("runs once, 250 ms after the last of a burst", () => {
    const refresh = vi.fn();
    const schedule = createRefreshSchedule(refresh);
    for (let i = 0; i < 5; i++) {
      schedule.schedule();
      vi.advanceTimersByTime(100);
    }
    expect(refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(149);
    expect(refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(refresh).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1000);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it("runs nothing once cancelled", () => {
    const refresh = vi.fn();
    const schedule = createRefreshSchedule(refresh);
    schedule.schedule();
    schedule.cancel();
    vi.advanceTimersByTime(1000);
    expect(refresh).not.toHaveBeenCalled();
  });
});
