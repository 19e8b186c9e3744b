import { beforeEach, describe, expect, it } from "vitest";
import { PageCommandError } from "../commands/pageCommandError";
import type { StreamPageReply } from "../stream/types";
import { clearSpots } from "./spots";
import { deferred, flush, liveSetup, page } from "./testSessions";

beforeEach(() => clearSpots());

describe("live session window loads", () => {
  it("carries out a reload asked for during the first load when it ends", async () => {
    const { deps, s } = liveSetup();
    const first = deferred<StreamPageReply>();
    deps.page.mockImplementationOnce(() => first.promise);
    s.attachStreamSession("c1", "p");
    await s.reloadSessionWindow();
    expect(deps.page).toHaveBeenCalledTimes(1);
    first.resolve(page());
    await flush();
    expect(deps.page).toHaveBeenCalledTimes(2);
  });

  it("holds refreshes during a jump and runs the reload when the jump's page arrives", async () => {
    const { deps, s } = liveSetup();
    s.attachStreamSession("c1", "p");
    await flush();
    const jump = deferred<StreamPageReply>();
    deps.page.mockImplementationOnce(() => jump.promise);
    const jumping = s.actions.jumpAround("20:e2");
    await s.reloadSessionWindow();
    await s.refreshSessionThreads(["e1"]);
    expect(deps.page).toHaveBeenCalledTimes(2);
    expect(deps.threads).not.toHaveBeenCalled();
    jump.resolve(page());
    await jumping;
    await flush();
    expect(deps.page).toHaveBeenCalledTimes(3);
    expect(s.pending.any()).toBe(false);
  });

  it("keeps the answer of the newest load when two overlap and answer out of order", async () => {
    const { deps, s } = liveSetup();
    s.attachStreamSession("c1", "p");
    await flush();
    const filtered = deferred<StreamPageReply>();
    const around = deferred<StreamPageReply>();
    deps.page.mockImplementationOnce(() => filtered.promise).mockImplementationOnce(() => around.promise);
    void s.actions.setFilter({ kind: "question" });
    void s.actions.jumpAround("30:e3");
    around.resolve(page(true, true, [["e3", 30]]));
    await flush();
    filtered.resolve(page(false, false, [["q1", 5]]));
    await flush();
    const session = s.store.getState().session!;
    expect(session.win?.entries.map((e) => e.id)).toEqual(["e3"]);
    expect(session.filter).toBeNull();
  });

  it("drops an older page when a jump moved the start of the window meanwhile", async () => {
    const { deps, s } = liveSetup({ page: async () => page(true, false) });
    s.attachStreamSession("c1", "p");
    await flush();
    const older = deferred<StreamPageReply>();
    deps.page.mockImplementationOnce(() => older.promise).mockImplementationOnce(async () => page(true, true, [["e7", 70]]));
    const paging = s.actions.loadOlder();
    await s.actions.jumpAround("70:e7");
    older.resolve(page(false, false, [["e0", 5]]));
    await paging;
    const session = s.store.getState().session!;
    expect(session.win?.entries.map((e) => e.id)).toEqual(["e7"]);
    expect(session.loadingOlder).toBe(false);
  });

  it("runs the head refresh asked for during a page that then fails", async () => {
    const { deps, s } = liveSetup({ page: async () => page(true, false) });
    s.attachStreamSession("c1", "p");
    await flush();
    deps.page.mockImplementationOnce(async () => {
      throw new PageCommandError("io", "read failed");
    });
    const paging = s.actions.loadOlder();
    await s.refreshSessionHead();
    await paging;
    await flush();
    expect(deps.showError).toHaveBeenCalledWith("read failed");
    expect(deps.head).toHaveBeenCalledTimes(2);
  });
});
