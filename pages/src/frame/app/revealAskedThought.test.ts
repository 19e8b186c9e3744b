import { describe, expect, it, vi } from "vitest";
import { createAskedReveal, type AskedRevealDeps } from "./revealAskedThought";

const entry = (id: string, parent_id: string | null, created_at: number) => ({ id, parent_id, created_at });

function deps(overrides: Partial<AskedRevealDeps> = {}) {
  return {
    take: vi.fn((contextId: string) => (contextId === "c9" ? "deep" : null)),
    threads: vi.fn(async () => ({
      threads: [{ root_id: "root", entries: [entry("root", null, 10), entry("mid", "root", 20), entry("deep", "mid", 30)] }],
      links: [],
    })),
    openBranches: vi.fn(),
    primaryPanel: () => "p1",
    reveal: vi.fn(),
    ...overrides,
  };
}

describe("showing a thought the capture bar asked for", () => {
  it("opens the branches above it and asks the primary panel to show it, loading around its root", async () => {
    const d = deps();
    expect(await createAskedReveal(d)("c9")).toBe(true);
    expect(d.threads).toHaveBeenCalledWith(["deep"]);
    expect(d.openBranches).toHaveBeenCalledWith(["mid", "root"]);
    expect(d.reveal).toHaveBeenCalledWith("p1", "c9", "deep", "10:root");
  });

  it("does nothing in a context nothing was asked for", async () => {
    const d = deps();
    expect(await createAskedReveal(d)("c1")).toBe(false);
    expect(d.threads).not.toHaveBeenCalled();
    expect(d.reveal).not.toHaveBeenCalled();
  });

  it.each([
    ["the thought cannot be read", { threads: vi.fn(async () => Promise.reject(new Error("entry deep"))) }],
    ["the reply does not hold it", { threads: vi.fn(async () => ({ threads: [], links: [] })) }],
    ["there is no primary panel", { primaryPanel: () => null }],
  ])("shows nothing when %s", async (_case, overrides) => {
    const d = deps(overrides);
    expect(await createAskedReveal(d)("c9")).toBe(false);
    expect(d.reveal).not.toHaveBeenCalled();
  });
});
