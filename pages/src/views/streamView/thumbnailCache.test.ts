import { describe, expect, it, vi } from "vitest";
import { createThumbnailCache, kIdleThumbnailsKept } from "./thumbnailCache";

function setup() {
  let clock = 0;
  const deps = {
    fetch: vi.fn(async (id: string) => (id.startsWith("empty") ? new ArrayBuffer(0) : new ArrayBuffer(4))),
    toUrl: vi.fn(() => "blob:" + ++clock),
    revoke: vi.fn(),
    now: () => ++clock,
  };
  return { deps, cache: createThumbnailCache(deps) };
}

describe("the thumbnail cache", () => {
  it("fetches a thumbnail once for every row holding it", async () => {
    const { deps, cache } = setup();
    const [a, b] = await Promise.all([cache.hold("x"), cache.hold("x")]);
    expect(a).toBe(b);
    expect(deps.fetch).toHaveBeenCalledTimes(1);
  });

  it("gives null for empty bytes or a failure", async () => {
    const { deps, cache } = setup();
    expect(await cache.hold("empty")).toBeNull();
    deps.fetch.mockRejectedValueOnce(new Error("no"));
    expect(await cache.hold("broken")).toBeNull();
  });

  it("revokes the longest idle ones beyond 48 idle, never one still held", async () => {
    const { deps, cache } = setup();
    const ids = Array.from({ length: kIdleThumbnailsKept + 2 }, (_, i) => "t" + i);
    const urls = await Promise.all(ids.map((id) => cache.hold(id)));
    await cache.hold("kept");
    for (const id of ids) cache.release(id);
    await Promise.resolve();
    await Promise.resolve();
    expect(deps.revoke.mock.calls.map((c) => c[0])).toEqual([urls[0], urls[1]]);
    expect(cache.size()).toBe(kIdleThumbnailsKept + 1);
  });
});
