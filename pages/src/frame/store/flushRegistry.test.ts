import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../testing/fakeBridge";
import { answerFlushRequest, flushAll, registerFlusher, type Flusher } from "./flushRegistry";

let removers: Array<() => void> = [];

function register(flusher: Flusher): () => void {
  const remove = registerFlusher(flusher);
  removers.push(remove);
  return remove;
}

afterEach(() => {
  for (const remove of removers) remove();
  removers = [];
});

describe("flushAll", () => {
  it("gives no failures without flushers", async () => {
    await expect(flushAll()).resolves.toEqual({ failed: 0, message: null });
  });

  it.each<[string, Flusher[], number, string | null]>([
    ["all saved", [async () => null, async () => undefined], 0, null],
    ["a text then an error", [async () => "x", async () => Promise.reject(new Error("y"))], 2, "x"],
    ["an error then a text", [async () => Promise.reject(new Error("y")), async () => "x"], 2, "y"],
    ["a rejected bare value", [async () => Promise.reject("gone")], 1, "gone"],
    ["a rejected command error", [async () => Promise.reject({ code: "io", message: "disk" })], 1, "disk"],
    [
      "a flusher that throws at once",
      [
        () => {
          throw new Error("sync");
        },
      ],
      1,
      "sync",
    ],
  ])("%s", async (_, flushers, failed, message) => {
    for (const flusher of flushers) register(flusher);
    await expect(flushAll()).resolves.toEqual({ failed, message });
  });

  it("counts a function registered twice once, and removes it", async () => {
    const flusher = vi.fn(async () => "x");
    const remove = register(flusher);
    register(flusher);
    await expect(flushAll()).resolves.toEqual({ failed: 1, message: "x" });
    expect(flusher).toHaveBeenCalledTimes(1);
    remove();
    await expect(flushAll()).resolves.toEqual({ failed: 0, message: null });
  });

  it("starts every flusher at once and waits for all", async () => {
    vi.useFakeTimers();
    try {
      const started: string[] = [];
      const slow = (name: string, ms: number) => () =>
        new Promise<string | null>((resolve) => {
          started.push(name);
          setTimeout(() => resolve(name === "b" ? "b failed" : null), ms);
        });
      register(slow("a", 300));
      register(slow("b", 100));
      let result: unknown;
      void flushAll().then((r) => (result = r));
      expect(started).toEqual(["a", "b"]);
      await vi.advanceTimersByTimeAsync(100);
      expect(result).toBeUndefined();
      await vi.advanceTimersByTimeAsync(200);
      expect(result).toEqual({ failed: 1, message: "b failed" });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("answerFlushRequest", () => {
  let fake: FakeBridge;

  beforeEach(() => {
    fake = new FakeBridge();
    vi.stubGlobal("window", { __morBridge: fake.object });
  });

  afterEach(() => vi.unstubAllGlobals());

  const done = () => fake.calls.filter((c) => c.cmd === "app_flush_done").map((c) => c.args);

  it.each<[string, Flusher[], object]>([
    ["nothing to save", [], { id: 7, failed: 0, message: null }],
    ["one failing flusher", [async () => null, async () => "notes not saved"], { id: 7, failed: 1, message: "notes not saved" }],
  ])("answers with the result: %s", async (_, flushers, args) => {
    for (const flusher of flushers) register(flusher);
    await answerFlushRequest(7);
    expect(done()).toEqual([args]);
  });

  it("reports that saving did not finish when the answer fails, and ignores a second failure", async () => {
    fake.handler = () => {
      throw "refused";
    };
    await expect(answerFlushRequest(3)).resolves.toBeUndefined();
    expect(done()).toEqual([
      { id: 3, failed: 0, message: null },
      { id: 3, failed: 1, message: "saving did not finish" },
    ]);
  });
});
