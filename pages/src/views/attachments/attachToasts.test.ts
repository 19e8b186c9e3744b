// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeBridge, settle, type FakeCall } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { attachFiles, filePicker } from "./attachFiles";
import { attachScreenshots } from "./attachScreenshots";

let fake: FakeBridge;
let chosen: unknown;

beforeEach(() => {
  fake = new FakeBridge();
  chosen = null;
  Object.defineProperty(window, "__morBridge", {
    value: { ...fake.object, shell: { openFiles: async () => chosen } },
    configurable: true,
  });
  uiStore.setState({ toasts: [] });
});
afterEach(() => uiStore.setState({ toasts: [] }));

const toasts = () => uiStore.getState().toasts.map((t) => [t.kind, t.text]);
const refsFor = (call: FakeCall) => (call.args as { paths: string[] }).paths.map((p, i) => ({ id: `r${i}`, title: p }));

describe("attaching files from disk", () => {
  it.each([
    [["/tmp/a.txt"], "Attached 1 file. Copied into your vault."],
    [["/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"], "Attached 3 files. Copied into your vault."],
  ])("%j", async (paths, text) => {
    fake.handler = refsFor;
    await attachFiles("c1", paths);
    expect(fake.calls.map((c) => c.args)).toEqual([{ context_id: "c1", paths }]);
    expect(toasts()).toEqual([["info", text]]);
  });

  it("sends nothing for no paths, and a failure is an error toast", async () => {
    await attachFiles("c1", []);
    expect(fake.calls).toEqual([]);
    fake.handler = () => {
      throw { code: "invalid", message: "this context is in the Archive. Restore it first" };
    };
    await attachFiles("c1", ["/tmp/a.txt"]);
    expect(toasts()).toEqual([["error", "this context is in the Archive. Restore it first"]]);
  });

  it("the picker attaches what the dialog chose and nothing when it was cancelled", async () => {
    fake.handler = refsFor;
    await filePicker("c1")();
    chosen = [];
    await filePicker("c1")();
    expect(fake.calls).toEqual([]);
    chosen = ["/tmp/x.png", "/tmp/y.png"];
    await filePicker("c1")();
    expect(fake.calls.map((c) => c.args)).toEqual([{ context_id: "c1", paths: ["/tmp/x.png", "/tmp/y.png"] }]);
  });
});

describe("attaching pasted screenshots", () => {
  it("scrolls the panel's stream to the newest thought first, then tells how many were added", async () => {
    let put = 0;
    fake.handler = (call) => (call.cmd === "blob_put" ? { sha256: `s${++put}`, size: 1 } : { id: `r${put}` });
    const asked: unknown[] = [];
    const onLatest = (e: Event) => asked.push([(e as CustomEvent).detail, fake.calls.length]);
    window.addEventListener("mor:scroll-latest", onLatest);
    const image = (n: string) => new File([new Uint8Array([1])], n, { type: "image/png" });
    await attachScreenshots("c1", [image("a.png")], "p1");
    await attachScreenshots("c1", [image("a.png"), image("b.png")], "p1");
    window.removeEventListener("mor:scroll-latest", onLatest);
    await settle();
    expect(asked).toEqual([
      [{ contextId: "c1", panel: "p1" }, 0],
      [{ contextId: "c1", panel: "p1" }, 2],
    ]);
    expect(toasts()).toEqual([
      ["info", "Screenshot added"],
      ["info", "2 screenshots added"],
    ]);
  });
});
