import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../testing/fakeBridge";
import {
  fetchBytes,
  invoke,
  invokeBytes,
  isBareRejection,
  isTutorial,
  kNoBridge,
  listen,
  windowLabel,
} from "./bridge";

let fake: FakeBridge;

beforeEach(() => {
  fake = new FakeBridge("capture", true);
  vi.stubGlobal("window", { __morBridge: fake.object });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("calls", () => {
  it("passes the command and its arguments through and gives the answer as is", async () => {
    const answer = { schema_version: 27, nested: [1, { a: null }] };
    fake.handler = () => answer;
    await expect(invoke("vault_info", { after: 3 })).resolves.toBe(answer);
    expect(fake.calls).toEqual([{ kind: "invoke", cmd: "vault_info", args: { after: 3 } }]);
  });

  it("sends an empty argument object when none is given", async () => {
    await invoke("change_seq");
    await fetchBytes("blob_get");
    expect(fake.calls.map((c) => c.args)).toEqual([{}, {}]);
  });

  it("keeps both forms of rejection exactly as received", async () => {
    const text = "`state` of command `a` is not ready yet; try again";
    fake.handler = () => {
      throw text;
    };
    await expect(invoke("a")).rejects.toBe(text);
    const error = { code: "conflict", message: "changed elsewhere" };
    fake.handler = () => {
      throw error;
    };
    await expect(invoke("a")).rejects.toBe(error);
    await expect(invokeBytes("blob_put", new Uint8Array([1]))).rejects.toBe(error);
    await expect(fetchBytes("blob_get", { sha256: "x" })).rejects.toBe(error);
  });

  it("turns a bridge that throws at once into a rejection", async () => {
    vi.stubGlobal("window", {
      __morBridge: {
        ...fake.object,
        invoke: () => {
          throw "refused";
        },
      },
    });
    await expect(invoke("x")).rejects.toBe("refused");
  });

  it("hands raw bytes over untouched and gives raw bytes back", async () => {
    const sent = new Uint8Array([0, 255, 7]);
    const back = new Uint8Array([9, 8]).buffer;
    fake.handler = (call) => (call.kind === "fetchBytes" ? back : { sha256: "h", size: 3 });
    await expect(invokeBytes("blob_put", sent)).resolves.toEqual({ sha256: "h", size: 3 });
    await expect(fetchBytes("blob_get", { sha256: "h" })).resolves.toBe(back);
    expect(fake.calls[0]).toEqual({ kind: "invokeBytes", cmd: "blob_put", args: sent });
    expect(fake.calls[0].args).toBe(sent);
  });
});

describe("events", () => {
  it("delivers payloads until unlistened, and unlistening twice is harmless", () => {
    const seen: unknown[] = [];
    const stop = listen("mor://changed", (p) => seen.push(p));
    fake.emit("mor://changed", { seq: 1 });
    fake.emit("mor://flush", { seq: 9 });
    stop();
    stop();
    fake.emit("mor://changed", { seq: 2 });
    expect(seen).toEqual([{ seq: 1 }]);
    expect(fake.listenerCount("mor://changed")).toBe(0);
  });

  it("keeps each listener apart", () => {
    const a: unknown[] = [];
    const b: unknown[] = [];
    const stopA = listen("mor://changed", (p) => a.push(p));
    listen("mor://changed", (p) => b.push(p));
    stopA();
    fake.emit("mor://changed", 5);
    expect(a).toEqual([]);
    expect(b).toEqual([5]);
  });
});

describe("shell facts", () => {
  it("reads the window label and tutorial mode from the shell", () => {
    expect(windowLabel()).toBe("capture");
    expect(isTutorial()).toBe(true);
  });
});

describe("without the shell", () => {
  beforeEach(() => vi.stubGlobal("window", {}));

  it("rejects every call with a bare text", async () => {
    await expect(invoke("vault_info")).rejects.toBe(kNoBridge);
    await expect(invokeBytes("blob_put", new Uint8Array())).rejects.toBe(kNoBridge);
    await expect(fetchBytes("blob_get")).rejects.toBe(kNoBridge);
    expect(isBareRejection(kNoBridge)).toBe(true);
  });

  it("refuses to listen and has no window label", () => {
    expect(() => listen("mor://changed", () => {})).toThrow(kNoBridge);
    expect(() => windowLabel()).toThrow(kNoBridge);
    expect(isTutorial()).toBe(false);
  });
});
