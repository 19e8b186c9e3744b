import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../testing/fakeBridge";
import { chooseFiles, listenDragDrop, type DragDropEvent } from "./fileShell";

afterEach(() => vi.unstubAllGlobals());

function withShell(openFiles?: () => Promise<unknown>) {
  const fake = new FakeBridge("main");
  vi.stubGlobal("window", { __morBridge: { ...fake.object, shell: openFiles ? { openFiles } : {} } });
  return fake;
}

describe("the file dialog", () => {
  it("gives the chosen paths, and null for a cancelled or empty choice", async () => {
    withShell(() => Promise.resolve(["/home/ana/a.png", "/home/ana/b c.pdf"]));
    await expect(chooseFiles()).resolves.toEqual(["/home/ana/a.png", "/home/ana/b c.pdf"]);
    withShell(() => Promise.resolve(null));
    await expect(chooseFiles()).resolves.toBeNull();
    withShell(() => Promise.resolve([]));
    await expect(chooseFiles()).resolves.toBeNull();
  });

  it("passes the shell's refusal on and says when there is no dialog", async () => {
    withShell(() => Promise.reject("only the main window may do openFiles"));
    await expect(chooseFiles()).rejects.toBe("only the main window may do openFiles");
    withShell();
    await expect(chooseFiles()).rejects.toThrow("the shell has no file dialog");
  });
});

describe("dragged files", () => {
  it("delivers the shell's drag events until unlistened", () => {
    const fake = withShell();
    const seen: DragDropEvent[] = [];
    const stop = listenDragDrop((e) => seen.push(e));
    fake.emit("mor://drag-drop", { type: "over", position: { x: 10, y: 20 } });
    fake.emit("mor://drag-drop", { type: "drop", paths: ["/tmp/x"], position: { x: 10, y: 20 } });
    stop();
    fake.emit("mor://drag-drop", { type: "leave" });
    expect(seen.map((e) => e.type)).toEqual(["over", "drop"]);
  });
});
