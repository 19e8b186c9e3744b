import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChangeFeed } from "./changeFeed";
import type { ChangeBatch, ChangeEvent } from "./changeTypes";
import { kNoAnswerInTime, withTimeout } from "./withTimeout";

const ev = (id: string): ChangeEvent => ({
  entity: "entry",
  op: "updated",
  id,
  context_id: "c1",
  parent_id: null,
  ends: [],
});

const batch = (first_seq: number, seq: number, ...ids: string[]): ChangeBatch => ({
  first_seq,
  seq,
  events: ids.map(ev),
  overflow: false,
});

interface Rig {
  feed: ChangeFeed;
  handled: Array<[string[], boolean]>;
  fetchSince: ReturnType<typeof vi.fn<(seq: number) => Promise<ChangeBatch>>>;
}

function rig(fetch: (seq: number) => Promise<ChangeBatch> = () => new Promise(() => {})): Rig {
  const handled: Rig["handled"] = [];
  const fetchSince = vi.fn(fetch);
  const feed = new ChangeFeed({
    fetchSince,
    handle: async (events, overflow) => void handled.push([events.map((e) => e.id!), overflow]),
  });
  return { feed, handled, fetchSince };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("ChangeFeed sequence", () => {
  it("keeps early batches until start and drops what the start number covers", async () => {
    const { feed, handled } = rig();
    feed.push(batch(4, 5, "old"));
    feed.push(batch(6, 6, "new"));
    expect(feed.early).toHaveLength(2);
    feed.start(5);
    expect(feed.early).toEqual([]);
    expect(feed.lastSeq).toBe(6);
    await vi.advanceTimersByTimeAsync(40);
    expect(handled).toEqual([[["new"], false]]);
    expect(feed.handledSeq).toBe(6);
  });

  it.each([
    ["seq equal to lastSeq", batch(5, 5, "x"), 5, false],
    ["seq below lastSeq", batch(3, 4, "x"), 5, false],
    ["next in line", batch(6, 6, "x"), 6, false],
    ["overlapping, taken whole", batch(4, 8, "x"), 8, false],
    ["a gap", batch(7, 7, "x"), 5, true],
  ])("with lastSeq 5, %s", async (_, pushed, lastSeq, catchesUp) => {
    const { feed, handled, fetchSince } = rig();
    feed.start(5);
    feed.push(pushed);
    expect(feed.lastSeq).toBe(lastSeq);
    expect(fetchSince.mock.calls).toEqual(catchesUp ? [[5]] : []);
    await vi.advanceTimersByTimeAsync(40);
    expect(handled).toEqual(lastSeq > 5 ? [[["x"], false]] : []);
  });

  it("a catch-up's answer is applied only when it brings something newer", async () => {
    let answer!: (b: ChangeBatch) => void;
    const { feed, handled } = rig(() => new Promise((resolve) => (answer = resolve)));
    feed.start(5);
    feed.push(batch(7, 7, "dropped"));
    feed.push(batch(6, 8, "live"));
    answer(batch(6, 7, "late"));
    await vi.advanceTimersByTimeAsync(40);
    expect(handled).toEqual([[["live"], false]]);
    expect(feed.lastSeq).toBe(8);
  });

  it("a catch-up fills the gap", async () => {
    const { feed, handled } = rig(async () => batch(6, 7, "a", "b"));
    feed.start(5);
    feed.push(batch(7, 7, "b"));
    await vi.advanceTimersByTimeAsync(40);
    expect(handled).toEqual([[["a", "b"], false]]);
    expect([feed.lastSeq, feed.handledSeq]).toEqual([7, 7]);
  });

  it("does nothing on catch-up before start", async () => {
    const { feed, fetchSince } = rig();
    await feed.catchUp();
    expect(fetchSince).not.toHaveBeenCalled();
  });
});

describe("ChangeFeed catch-up failures", () => {
  it.each([
    ["gets no answer in 8 s", () => new Promise<ChangeBatch>(() => {}), 8000],
    ["fails", () => Promise.reject(new Error("boom")), 0],
  ])("a catch-up that %s ends in a full reload", async (_, fetch, waited) => {
    const { feed, handled } = rig(fetch);
    feed.start(5);
    feed.push(batch(9, 9, "x"));
    if (waited) {
      await vi.advanceTimersByTimeAsync(waited - 1);
      expect(feed.catching).not.toBeNull();
      expect(handled).toEqual([]);
    }
    await vi.advanceTimersByTimeAsync(1 + 40);
    expect(handled).toEqual([[[], true]]);
    expect(feed.catching).toBeNull();
    expect(feed.lastSeq).toBe(5);
  });

  it("an overflowing answer is a full reload", async () => {
    const { feed, handled } = rig(async () => ({ ...batch(6, 9, "a"), overflow: true }));
    feed.start(5);
    await feed.catchUp();
    await vi.advanceTimersByTimeAsync(40);
    expect(handled).toEqual([[["a"], true]]);
    expect(feed.lastSeq).toBe(9);
  });

  it("two gaps while a catch-up runs make exactly one more pass", async () => {
    const answers: Array<(b: ChangeBatch) => void> = [];
    const { feed, fetchSince } = rig(() => new Promise((resolve) => answers.push(resolve)));
    feed.start(5);
    const first = feed.catchUp();
    feed.push(batch(8, 8, "x"));
    feed.push(batch(9, 9, "y"));
    expect(fetchSince).toHaveBeenCalledTimes(1);
    answers[0](batch(6, 9, "a"));
    await vi.advanceTimersByTimeAsync(0);
    expect(fetchSince.mock.calls).toEqual([[5], [9]]);
    answers[1](batch(10, 9));
    await first;
    expect(fetchSince).toHaveBeenCalledTimes(2);
    expect(feed.catching).toBeNull();
  });
});

describe("ChangeFeed gathering", () => {
  it("handles three batches 10 ms apart together 40 ms after the third", async () => {
    const { feed, handled } = rig();
    feed.start(0);
    feed.push(batch(1, 1, "a"));
    await vi.advanceTimersByTimeAsync(10);
    feed.push(batch(2, 2, "b"));
    await vi.advanceTimersByTimeAsync(10);
    feed.push(batch(3, 3, "c"));
    await vi.advanceTimersByTimeAsync(39);
    expect(handled).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(handled).toEqual([[["a", "b", "c"], false]]);
    expect(feed.handledSeq).toBe(3);
  });

  it("never runs two handlings at once; what arrives meanwhile goes in the next pass", async () => {
    const releases: Array<() => void> = [];
    const handled: string[][] = [];
    const feed = new ChangeFeed({
      fetchSince: () => new Promise(() => {}),
      handle: (events) => {
        handled.push(events.map((e) => e.id!));
        return new Promise<void>((resolve) => releases.push(resolve));
      },
    });
    feed.start(0);
    feed.push(batch(1, 1, "a"));
    await vi.advanceTimersByTimeAsync(40);
    feed.push(batch(2, 2, "b"));
    await vi.advanceTimersByTimeAsync(40);
    expect(handled).toEqual([["a"]]);
    expect(feed.handledSeq).toBe(0);
    releases[0]();
    await vi.advanceTimersByTimeAsync(0);
    expect(handled).toEqual([["a"], ["b"]]);
    expect(feed.handledSeq).toBe(1);
    releases[1]();
    await vi.advanceTimersByTimeAsync(0);
    expect(feed.handledSeq).toBe(2);
    expect(feed.running).toBeNull();
  });

  it("start again resets both numbers", () => {
    const { feed } = rig();
    feed.start(3);
    feed.push(batch(4, 6, "a"));
    feed.start(2);
    expect([feed.lastSeq, feed.handledSeq]).toEqual([2, 2]);
  });
});

describe("withTimeout", () => {
  it("settles as the promise does, or fails after the time", async () => {
    await expect(withTimeout(Promise.resolve(7), 100)).resolves.toBe(7);
    const late = withTimeout(new Promise(() => {}), 100);
    const caught = late.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(100);
    await expect(caught).resolves.toBe(kNoAnswerInTime);
    expect(vi.getTimerCount()).toBe(0);
  });
});
