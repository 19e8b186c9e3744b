import { beforeEach, describe, expect, it, vi } from "vitest";
import { PageCommandError } from "../commands/pageCommandError";
import { clearSpots } from "./spots";
import { entry } from "../stream/fixtures";
import type { StreamPageReply } from "../stream/types";
import { deferred, flush, liveSetup as setup, page } from "./testSessions";

beforeEach(() => clearSpots());

describe("live stream session", () => {
  it("reuses the cached window on return when nothing changed", async () => {
    const { deps, s } = setup();
    const off = s.attachStreamSession("c1", "p");
    await flush();
    off();
    const off2 = s.attachStreamSession("c2", "p");
    await flush();
    off2();
    s.attachStreamSession("c1", "p");
    await flush();
    expect(deps.page).toHaveBeenCalledTimes(2);
    expect(deps.since).toHaveBeenCalledTimes(1);
    expect(s.store.getState().session?.status).toBe("ready");
  });

  it("loads afresh the first of more than 6 contexts left", async () => {
    const { deps, s } = setup();
    for (let i = 0; i < 7; i++) {
      const off = s.attachStreamSession("c" + i, "p");
      await flush();
      off();
    }
    s.attachStreamSession("c0", "p");
    await flush();
    expect(deps.page).toHaveBeenCalledTimes(8);
    expect(deps.since).not.toHaveBeenCalled();
  });

  it("carries out a window reload asked for while an older page loads", async () => {
    const { deps, s } = setup({ page: vi.fn(async () => page(true, false)) });
    s.attachStreamSession("c1", "p");
    await flush();
    const older = deferred<StreamPageReply>();
    deps.page.mockImplementationOnce(() => older.promise);
    const loading = s.actions.loadOlder();
    expect(s.store.getState().session?.loadingOlder).toBe(true);
    await s.reloadSessionWindow();
    await s.refreshSessionHead();
    expect(deps.page).toHaveBeenCalledTimes(2);
    older.resolve({ entries: [entry("e0", 5)], links: [], older: false, newer: false });
    await loading;
    await flush();
    expect(deps.page).toHaveBeenCalledTimes(3);
    expect(deps.page.mock.calls[1][0]).toMatchObject({ before: "10:e1" });
    expect(s.store.getState().session?.loadingOlder).toBe(false);
    expect(s.pending.any()).toBe(false);
  });

  it("refreshes the head asked for during loadOlder when the page arrives", async () => {
    const { deps, s } = setup({ page: vi.fn(async () => page(true, false)) });
    s.attachStreamSession("c1", "p");
    await flush();
    const older = deferred<StreamPageReply>();
    deps.page.mockImplementationOnce(() => older.promise);
    const loading = s.actions.loadOlder();
    await s.refreshSessionHead();
    expect(deps.head).toHaveBeenCalledTimes(1);
    older.resolve(page());
    await loading;
    expect(deps.head).toHaveBeenCalledTimes(2);
  });

  it("caps reloads asked for during loads at three", async () => {
    const { deps, s } = setup();
    deps.page.mockImplementation(async () => {
      s.pending.window = true;
      return page();
    });
    s.attachStreamSession("c1", "p");
    await flush();
    await flush();
    expect(deps.page).toHaveBeenCalledTimes(4);
  });

  it("jumpAround drops the filter", async () => {
    const { deps, s } = setup();
    s.attachStreamSession("c1", "p");
    await flush();
    await s.actions.setFilter({ kind: "question" });
    expect(s.store.getState().session?.win?.flat).toBe(true);
    await s.actions.jumpAround("20:e2");
    expect(deps.page.mock.calls[2][0]).toEqual({ context_id: "c1", limit: 100, around: "20:e2" });
    expect(s.store.getState().session?.filter).toBeNull();
  });

  it("a deleted open context clears the active context", async () => {
    const { deps, s } = setup({
      head: vi.fn(async () => {
        throw new PageCommandError("not_found", "gone");
      }),
    });
    s.attachStreamSession("c1", "p");
    await flush();
    expect(s.store.getState().session?.status).toBe("gone");
    expect(deps.clearActiveContext).toHaveBeenCalledTimes(1);
    expect(deps.showError).not.toHaveBeenCalled();
  });

  it("a context deleted while open is not kept in the cache when its panel lets go", async () => {
    const { deps, s } = setup();
    const off = s.attachStreamSession("c1", "p");
    await flush();
    deps.head.mockImplementation(async () => {
      throw new PageCommandError("not_found", "gone");
    });
    s.forgetStream("c1");
    await s.refreshSessionHead();
    expect(s.store.getState().session?.status).toBe("gone");
    expect(deps.clearActiveContext).toHaveBeenCalledTimes(1);
    off();
    expect(s.cache.has("c1")).toBe(false);
  });

  it("drops answers of an older generation", async () => {
    const first = deferred<StreamPageReply>();
    const { deps, s } = setup();
    deps.page.mockImplementationOnce(() => first.promise);
    const off = s.attachStreamSession("c1", "p");
    off();
    s.attachStreamSession("c2", "p");
    await flush();
    first.resolve(page());
    await flush();
    expect(s.store.getState().session?.id).toBe("c2");
  });
});
