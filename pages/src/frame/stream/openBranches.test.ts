import { afterEach, describe, expect, it, vi } from "vitest";
import { createOpenBranches, kBranchesKept, kBranchesKey, readBranchList } from "./openBranches";

function memoryStorage(initial?: string) {
  const data = new Map<string, string>(initial === undefined ? [] : [[kBranchesKey, initial]]);
  return {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
    key: () => null,
    length: 0,
    data,
  };
}

afterEach(() => vi.useRealTimers());

describe("open branches", () => {
  it("reads anything but a list of texts as empty, dropping items that are not texts", () => {
    expect(readBranchList("{}")).toEqual([]);
    expect(readBranchList("not json")).toEqual([]);
    expect(readBranchList('["a", 3, null, "b"]')).toEqual(["a", "b"]);
  });

  it("writes 300 ms after the last change, and at once when flushed", () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    const branches = createOpenBranches(() => storage, new EventTarget());
    branches.setOpen("a", true);
    vi.advanceTimersByTime(200);
    branches.setOpen("b", true);
    vi.advanceTimersByTime(200);
    expect(storage.data.has(kBranchesKey)).toBe(false);
    vi.advanceTimersByTime(100);
    expect(JSON.parse(storage.data.get(kBranchesKey)!)).toEqual(["a", "b"]);
    branches.setOpen("a", false);
    branches.flush();
    expect(JSON.parse(storage.data.get(kBranchesKey)!)).toEqual(["b"]);
  });

  it("keeps the last 2000: the 2001st drops the oldest, and reopening moves an id to the end", () => {
    const storage = memoryStorage(JSON.stringify(Array.from({ length: kBranchesKept }, (_, i) => "t" + i)));
    const branches = createOpenBranches(() => storage, new EventTarget());
    branches.setOpen("t0", true);
    branches.setOpen("new", true);
    const list = branches.list();
    expect(list.length).toBe(kBranchesKept);
    expect(list[0]).toBe("t2");
    expect(list.slice(-2)).toEqual(["t0", "new"]);
    expect(branches.isOpen("t1")).toBe(false);
  });

  it("bumps its version on every change and tells the rows when opened from outside", () => {
    const target = new EventTarget();
    const heard = vi.fn();
    target.addEventListener("mor:branches", heard);
    const branches = createOpenBranches(() => memoryStorage(), target);
    branches.setOpen("a", true);
    expect(heard).not.toHaveBeenCalled();
    branches.openFromOutside(["b", "c"]);
    expect(heard).toHaveBeenCalledTimes(2);
    expect(branches.store.getState().version).toBe(3);
    branches.setOpen("zzz", false);
    expect(branches.store.getState().version).toBe(3);
  });
});
