import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kNoBridge } from "../bridge/bridge";
import { FakeBridge, settle } from "../testing/fakeBridge";
import { kRetryMs, rejectionText, untilReady, watchVault, type VaultView } from "./vaultInfo";

const info = (contexts: number) => ({
  vault_id: "v",
  device_id: "d",
  path: "/data/vault",
  schema_version: 27,
  contexts,
  captures: 0,
  entries: 0,
  checkpoints: 0,
  revisions: 0,
});

// A wait the test releases by hand, so no test depends on a clock.
class ManualWait {
  readonly asked: number[] = [];
  private pending: Array<() => void> = [];
  readonly wait = (ms: number) => {
    this.asked.push(ms);
    return new Promise<void>((resolve) => this.pending.push(resolve));
  };
  async release(): Promise<void> {
    const all = this.pending;
    this.pending = [];
    all.forEach((resolve) => resolve());
    await settle();
  }
}

describe("untilReady", () => {
  it("tries again after 200 ms while the answer is a bare text", async () => {
    const timer = new ManualWait();
    const answers = ["not ready yet", "not ready yet"];
    let tries = 0;
    const call = async () => {
      tries++;
      const next = answers.shift();
      if (next) throw next;
      return "done";
    };
    const result = untilReady(call, () => false, timer.wait);
    await settle();
    expect(tries).toBe(1);
    await timer.release();
    await timer.release();
    await expect(result).resolves.toBe("done");
    expect(tries).toBe(3);
    expect(timer.asked).toEqual([kRetryMs, kRetryMs]);
  });

  it("gives up at once on a command error", async () => {
    const error = { code: "internal", message: "disk" };
    const timer = new ManualWait();
    await expect(
      untilReady(
        () => Promise.reject(error),
        () => false,
        timer.wait,
      ),
    ).rejects.toBe(error);
    expect(timer.asked).toEqual([]);
  });

  it("stops trying once cancelled", async () => {
    const timer = new ManualWait();
    let stop = false;
    let tries = 0;
    const result = untilReady(
      () => {
        tries++;
        return Promise.reject("not ready yet");
      },
      () => stop,
      timer.wait,
    );
    await settle();
    stop = true;
    await timer.release();
    await expect(result).resolves.toBeUndefined();
    expect(tries).toBe(1);
  });
});

describe("watchVault", () => {
  let fake: FakeBridge;
  beforeEach(() => {
    fake = new FakeBridge();
    vi.stubGlobal("window", { __morBridge: fake.object });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("shows the vault once the state is ready, then new counts on every change", async () => {
    const timer = new ManualWait();
    let contexts = 0;
    let ready = false;
    fake.handler = (call) => {
      if (call.cmd !== "vault_info") throw { code: "bad", message: call.cmd };
      if (!ready) throw "`state` of command `vault_info` is not ready yet; try again";
      return info(contexts);
    };
    const views: VaultView[] = [];
    const stop = watchVault((v) => views.push(v), timer.wait);
    await settle();
    expect(views).toEqual([]);
    ready = true;
    await timer.release();
    expect(views).toEqual([{ state: "ready", info: info(0) }]);

    contexts = 2;
    fake.emit("mor://changed", { seq: 4, changes: [] });
    await settle();
    expect(views.at(-1)).toEqual({ state: "ready", info: info(2) });
    expect(fake.calls.every((c) => c.kind === "invoke" && c.cmd === "vault_info")).toBe(true);

    stop();
    expect(fake.listenerCount("mor://changed")).toBe(0);
  });

  it("shows a command error and its text", async () => {
    const error = { code: "internal", message: "the database is locked" };
    fake.handler = () => {
      throw error;
    };
    const views: VaultView[] = [];
    watchVault((v) => views.push(v), new ManualWait().wait);
    await settle();
    expect(views).toEqual([{ state: "failed", rejection: error }]);
    expect(rejectionText(error)).toBe("the database is locked");
    expect(rejectionText("bare")).toBe("bare");
    expect(rejectionText(undefined)).toBe("Something went wrong");
  });

  it("never shows an older answer over a newer one", async () => {
    const answers: Array<(v: unknown) => void> = [];
    fake.handler = () => new Promise((resolve) => answers.push(resolve));
    const views: VaultView[] = [];
    watchVault((v) => views.push(v), new ManualWait().wait);
    fake.emit("mor://changed", {});
    await settle();
    expect(answers.length).toBe(2);
    answers[1](info(5));
    await settle();
    answers[0](info(1));
    await settle();
    expect(views).toEqual([{ state: "ready", info: info(5) }]);
  });

  it("says so at once when the page runs outside the shell", () => {
    vi.stubGlobal("window", {});
    const views: VaultView[] = [];
    const stop = watchVault((v) => views.push(v), new ManualWait().wait);
    expect(views).toEqual([{ state: "failed", rejection: kNoBridge }]);
    stop();
  });

  it("shows nothing after it is stopped", async () => {
    const answers: Array<(v: unknown) => void> = [];
    fake.handler = () => new Promise((resolve) => answers.push(resolve));
    const views: VaultView[] = [];
    const stop = watchVault((v) => views.push(v), new ManualWait().wait);
    await settle();
    stop();
    answers[0](info(1));
    await settle();
    expect(views).toEqual([]);
  });
});
