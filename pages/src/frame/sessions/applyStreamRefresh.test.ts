import { beforeEach, describe, expect, it } from "vitest";
import { emptyPlan, type RefreshPlan } from "../changes/refreshPlan";
import { applyStreamRefreshTo } from "./applyStreamRefresh";
import { clearSpots, rememberSpot, spotFor } from "./spots";
import { flush, liveSetup } from "./testSessions";

beforeEach(() => clearSpots());

const plan = (p: Partial<RefreshPlan>): RefreshPlan => ({ ...emptyPlan(), ...p });

async function openOn(id: string) {
  const t = liveSetup();
  t.s.attachStreamSession(id, "p");
  await flush();
  t.deps.page.mockClear();
  t.deps.head.mockClear();
  return t;
}

describe("applying a plan to the live session", () => {
  it.each([
    { name: "threads and head", p: { threads: new Set(["e1"]), head: true }, pages: 0, threads: 1, heads: 1 },
    { name: "a window reload replaces thread and head refreshes", p: { reloadWindow: true, threads: new Set(["e1"]), head: true }, pages: 1, threads: 0, heads: 1 },
    { name: "a full reload", p: { full: true, head: true }, pages: 1, threads: 0, heads: 1 },
    { name: "summaries only", p: { summaries: new Set(["c1"]), knowledge: true }, pages: 0, threads: 0, heads: 0 },
  ])("$name", async ({ p, pages, threads, heads }) => {
    const { deps, s } = await openOn("c1");
    await applyStreamRefreshTo(s, plan(p));
    await flush();
    expect(deps.page).toHaveBeenCalledTimes(pages);
    expect(deps.threads).toHaveBeenCalledTimes(threads);
    expect(deps.head).toHaveBeenCalledTimes(heads);
  });

  it("a full reload empties the session cache", async () => {
    const { s } = await openOn("c1");
    const off = s.attachStreamSession("c2", "q");
    await flush();
    off();
    expect(s.cache.has("c2")).toBe(true);
    await applyStreamRefreshTo(s, plan({ full: true }));
    expect(s.cache.size).toBe(0);
  });

  it("forgets the cached session and spots of deleted contexts", async () => {
    const { s } = await openOn("c1");
    const off = s.attachStreamSession("c2", "q");
    await flush();
    off();
    rememberSpot("c2", { key: "k", cursor: "10:e1", offset: 0, atEnd: false }, "q");
    await applyStreamRefreshTo(s, plan({ forget: new Set(["c2"]) }));
    expect(s.cache.has("c2")).toBe(false);
    expect(spotFor("c2", "q")).toBeUndefined();
  });

  it("does nothing to streams when none is open", async () => {
    const { deps, s } = liveSetup();
    await applyStreamRefreshTo(s, plan({ reloadWindow: true, head: true, threads: new Set(["e1"]) }));
    expect(deps.page).not.toHaveBeenCalled();
    expect(deps.head).not.toHaveBeenCalled();
    expect(deps.threads).not.toHaveBeenCalled();
  });
});
