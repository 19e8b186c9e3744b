import { describe, expect, it, vi } from "vitest";
import type { PageStorage } from "../../frame/appearance/pageStorage";
import { createDeleteActions, kRestoredLast, type DeleteDeps } from "./deleteActions";
import type { ReadingMark } from "../../frame/workspace/readingMarks";
import { createUndoMemory, kUndoKept, kUndoKey, readUndoMemory } from "./undoMemory";

function memoryStorage(initial: Record<string, string> = {}): PageStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => data[k] ?? null,
    setItem: (k, v) => void (data[k] = v),
    removeItem: (k) => void delete data[k],
    key: () => null,
    length: 0,
  };
}

describe("the undo memory", () => {
  it.each([
    ["not JSON", "{nope"],
    ["an array", "[1, 2]"],
    ["null", "null"],
    ["nothing", null],
  ])("reads %s as empty", (_name, raw) => {
    expect(readUndoMemory(raw).size).toBe(0);
  });

  it("keeps only finite numbers", () => {
    expect([...readUndoMemory('{"a": 5, "b": "6", "c": null, "d": 1e999, "e": 7}')]).toEqual([
      ["a", 5],
      ["e", 7],
    ]);
  });

  it("keeps the greater time, moves a written context to the end and forgets the oldest past 500", () => {
    const storage = memoryStorage();
    const memory = createUndoMemory(() => storage);
    for (let i = 0; i < kUndoKept; i++) memory.remember(`c${i}`, i + 1);
    memory.remember("c0", 0);
    expect(memory.undone("c0")).toBe(1);
    memory.remember("c500", 9);
    expect(memory.contexts()).toHaveLength(kUndoKept);
    expect(memory.undone("c1")).toBe(0);
    expect(memory.contexts().slice(-2)).toEqual(["c0", "c500"]);
    expect(Object.keys(JSON.parse(storage.data[kUndoKey]))).toHaveLength(kUndoKept);
    // A page that loads later reads what was written.
    expect(createUndoMemory(() => storage).undone("c500")).toBe(9);
  });
});

function setup(over: Partial<DeleteDeps> = {}) {
  const marks = new Map<string, ReadingMark>();
  const sent: string[] = [];
  const info = vi.fn();
  const error = vi.fn();
  const deps: DeleteDeps = {
    remove: vi.fn(async (id: string) => void sent.push(`entry_delete ${id}`)),
    latestDeletion: vi.fn(async () => ({ id: "t2", deleted_at: 50 })),
    restore: vi.fn(async (_type: string, id: string) => void sent.push(`trash_restore ${id}`)),
    threads: vi.fn(async () => ({
      threads: [
        {
          root_id: "t0",
          entries: [
            { id: "t0", parent_id: null, created_at: 10 },
            { id: "t1", parent_id: "t0", created_at: 20 },
            { id: "t2", parent_id: "t1", created_at: 30 },
          ],
        },
      ],
      links: [],
    })),
    openBranches: vi.fn(),
    mark: (p, c) => marks.get(`${p}|${c}`),
    setMark: (p, c, m) => (m ? marks.set(`${p}|${c}`, m) : marks.delete(`${p}|${c}`)),
    reveal: vi.fn(),
    memory: createUndoMemory(() => memoryStorage()),
    toaster: { info, error },
    ...over,
  };
  return { deps, marks, sent, info, error, actions: createDeleteActions(deps) };
}

describe("deleting and undoing from Reader mode", () => {
  it("moves the focus first, and puts it back when the deletion fails", async () => {
    const s = setup({ remove: vi.fn(async () => Promise.reject(new Error("refused"))) });
    s.marks.set("p|c", { id: "leaf", cursor: "k" });
    const running = s.actions.deleteThoughtNow({ panel: "p", contextId: "c", id: "leaf", next: "parent" });
    expect(s.marks.get("p|c")).toEqual({ id: "parent", cursor: null });
    expect(await running).toBe(false);
    expect(s.marks.get("p|c")).toEqual({ id: "leaf", cursor: "k" });
    expect(s.error).toHaveBeenCalledOnce();
  });

  it("sends one deletion for two quick presses on the same thought", async () => {
    const s = setup();
    const first = s.actions.deleteThoughtNow({ panel: "p", contextId: "c", id: "leaf", next: null });
    expect(await s.actions.deleteThoughtNow({ panel: "p", contextId: "c", id: "leaf", next: null })).toBe(false);
    expect(await first).toBe(true);
    expect(s.sent).toEqual(["entry_delete leaf"]);
    expect(s.marks.has("p|c")).toBe(false);
  });

  it("restores the last deletion once, opens the branches above it and focuses it", async () => {
    const s = setup();
    expect(await s.actions.undoLastDeletion("p", "c")).toEqual({ id: "t2", cursor: "10:t0" });
    expect(await s.actions.undoLastDeletion("p", "c")).toBeUndefined();
    expect(s.sent).toEqual(["trash_restore t2"]);
    expect(s.deps.openBranches).toHaveBeenCalledWith(["t1", "t0"]);
    expect(s.marks.get("p|c")).toEqual({ id: "t2", cursor: "10:t0" });
    expect(s.deps.reveal).toHaveBeenCalledWith("p", "c", "t2", "10:t0");
    expect(s.info).toHaveBeenCalledWith(kRestoredLast);
  });

  it("after restoring the newer of two deletions leaves the older one to the settings", async () => {
    const latest = [
      { id: "t2", deleted_at: 50 },
      { id: "tA", deleted_at: 40 },
    ];
    const s = setup({ latestDeletion: vi.fn(async () => latest.shift() ?? null) });
    await s.actions.undoLastDeletion("p", "c");
    expect(await s.actions.undoLastDeletion("p", "c")).toBeUndefined();
    expect(s.sent).toEqual(["trash_restore t2"]);
  });

  it("remembers nothing when the restore fails, so the next undo tries again", async () => {
    let fail = true;
    const s = setup({
      restore: vi.fn(async () => {
        if (fail) throw new Error("cannot restore");
      }),
    });
    expect(await s.actions.undoLastDeletion("p", "c")).toBeUndefined();
    expect(s.deps.memory.undone("c")).toBe(0);
    fail = false;
    expect(await s.actions.undoLastDeletion("p", "c")).toEqual({ id: "t2", cursor: "10:t0" });
    expect(s.deps.memory.undone("c")).toBe(50);
  });

  it("runs one undo at a time in a context", async () => {
    const s = setup();
    const first = s.actions.undoLastDeletion("p", "c");
    expect(await s.actions.undoLastDeletion("p", "c")).toBeUndefined();
    await first;
    expect(s.deps.latestDeletion).toHaveBeenCalledOnce();
  });
});
