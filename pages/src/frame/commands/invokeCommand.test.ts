import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kNoBridge } from "../bridge/bridge";
import { FakeBridge } from "../testing/fakeBridge";
import { fetchCommandBytes, invokeCommand, invokeCommandBytes } from "./invokeCommand";
import { PageCommandError, needsConfirmation } from "./pageCommandError";

let fake: FakeBridge;

beforeEach(() => {
  fake = new FakeBridge();
  vi.stubGlobal("window", { __morBridge: fake.object });
});

afterEach(() => vi.unstubAllGlobals());

async function failure(rejection: unknown): Promise<PageCommandError> {
  fake.handler = () => {
    throw rejection;
  };
  const error = await invokeCommand("context_get", { id: "c1" }).then(
    () => undefined,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(PageCommandError);
  expect(error).toBeInstanceOf(Error);
  return error as PageCommandError;
}

describe("invokeCommand", () => {
  it.each([
    ["a bare text", "the vault is not open", "shell", "the vault is not open"],
    ["an empty bare text", "", "shell", ""],
    ["a command error", { code: "conflict", message: "changed elsewhere" }, "conflict", "changed elsewhere"],
    ["a message without a code", { message: "broke" }, "unknown", "broke"],
    ["a null code and message", { code: null, message: null }, "unknown", "Something went wrong"],
    ["an empty object", {}, "unknown", "Something went wrong"],
    ["nothing", undefined, "unknown", "Something went wrong"],
    ["null", null, "unknown", "Something went wrong"],
    ["an empty message", { code: "not_found", message: "" }, "not_found", ""],
  ])("maps %s", async (_, rejection, code, message) => {
    const error = await failure(rejection);
    expect([error.code, error.message]).toEqual([code, message]);
  });

  it("passes the answer through and sends an empty object without arguments", async () => {
    const answer = { a: [1] };
    fake.handler = () => answer;
    await expect(invokeCommand("vault_info")).resolves.toBe(answer);
    expect(fake.calls).toEqual([{ kind: "invoke", cmd: "vault_info", args: {} }]);
  });

  it("maps the rejections of byte calls too", async () => {
    fake.handler = () => {
      throw { code: "shell", message: "disk full" };
    };
    await expect(invokeCommandBytes("blob_put", new Uint8Array([1]))).rejects.toMatchObject({ code: "shell" });
    await expect(fetchCommandBytes("blob_get", { sha256: "x" })).rejects.toMatchObject({ message: "disk full" });
  });

  it("a missing shell becomes a shell error", async () => {
    vi.stubGlobal("window", {});
    await expect(invokeCommand("vault_info")).rejects.toMatchObject({ code: "shell", message: kNoBridge });
  });

  it("tells a confirmation refusal from other codes", () => {
    expect(needsConfirmation(new PageCommandError("local_network_needs_confirmation", "m"))).toBe(true);
    expect(needsConfirmation(new PageCommandError("conflict", "m"))).toBe(false);
    expect(needsConfirmation({ code: "x_needs_confirmation" })).toBe(false);
  });
});
