// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge, settle } from "../frame/testing/fakeBridge";
import { kBackToWorkspace, kOwnWorkspaceKey } from "../frame/app/tutorialStorage";

let fake: FakeBridge;

beforeEach(() => {
  vi.resetModules();
  fake = new FakeBridge("main", true);
  vi.stubGlobal("__morBridge", fake.object);
  vi.stubGlobal("__MOR_TUTORIAL__", true);
  localStorage.clear();
  localStorage.setItem(kOwnWorkspaceKey, "1");
  document.body.innerHTML = '<div id="root"></div>';
});

afterEach(() => vi.unstubAllGlobals());

const root = () => document.getElementById("root")!;

// Each case loads a whole page's modules afresh, which takes a while on a busy machine.
describe("a tutorial page that would share the user's storage", { timeout: 30_000 }, () => {
  it("shows only the notice in the main window, and sends nothing but the way out", async () => {
    await import("./main");
    await settle();
    expect(root().querySelectorAll("button")).toHaveLength(1);
    expect(fake.calls).toEqual([]);
    root().querySelector("button")!.click();
    await settle();
    expect(root().textContent).toContain(kBackToWorkspace);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["tutorial_exit"]);
  });

  it("draws nothing at all in the capture bar", async () => {
    await import("../views/capture/capture");
    await settle();
    expect(root().innerHTML).toBe("");
    expect(fake.calls).toEqual([]);
  });
});
