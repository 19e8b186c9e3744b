import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeStorage } from "../appearance/fakes";
import { layoutPanelIds } from "./validateWorkspace";
import { contextSeed } from "./workspace";
import { typeOf, workspaceOf, panel, ctx } from "./workspaceFixtures";
import {
  createWorkspaceSaver,
  kBrokenWorkspaceKey,
  kWorkspaceKey,
  loadWorkspace,
  saveWorkspace,
} from "./workspaceStorage";

const options = { seed: contextSeed, typeOf, layoutPanelIds };
const good = JSON.stringify(workspaceOf([panel("a", "context", ctx("c"))], { primary: "a", composer: "a" }));

describe("loadWorkspace", () => {
  it.each([
    ["no saved text", {}],
    ["the JSON value null", { [kWorkspaceKey]: "null" }],
  ])("with %s gives the default workspace and copies nothing", (_, entries) => {
    const storage = new FakeStorage(entries);
    const result = loadWorkspace(storage, options);
    expect(result).toMatchObject({ problems: [], fellBack: false });
    expect(Object.values(result.ws.instances)).toHaveLength(1);
    expect(storage.map.has(kBrokenWorkspaceKey)).toBe(false);
  });

  it("with a storage that cannot be read gives the default workspace without problems", () => {
    const storage = new FakeStorage({ [kWorkspaceKey]: good });
    storage.failReads = true;
    expect(loadWorkspace(storage, options)).toMatchObject({ problems: [], fellBack: false });
  });

  it.each([
    ["text that is not JSON", "{oops", ["the saved workspace could not be read"], true],
    ["a newer record", '{"v":3}', ["the saved workspace is from a newer version of Moraine"], true],
    ["a record with a left-out panel", '{"v":2,"instances":{"m":{"id":"m","type":"map"}}}', [
      'a panel of an unknown kind ("map") was left out',
      "no saved panel could be restored, so a new one was opened",
    ], false],
  ])("keeps %s in the broken key", (_, text, problems, fellBack) => {
    const storage = new FakeStorage({ [kWorkspaceKey]: text });
    expect(loadWorkspace(storage, options)).toMatchObject({ problems, fellBack });
    expect(storage.map.get(kBrokenWorkspaceKey)).toBe(text);
    expect(storage.map.get(kWorkspaceKey)).toBe(text);
  });

  it("reads a sound record as saved, copying nothing, and survives a broken-key write that fails", () => {
    const storage = new FakeStorage({ [kWorkspaceKey]: good });
    expect(loadWorkspace(storage, options).ws).toEqual(JSON.parse(good));
    expect(storage.map.has(kBrokenWorkspaceKey)).toBe(false);
    const full = new FakeStorage({ [kWorkspaceKey]: "{oops" });
    full.failWrites = true;
    expect(loadWorkspace(full, options).fellBack).toBe(true);
  });
});

describe("saving", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  const ws = JSON.parse(good);

  it("saveWorkspace writes the JSON and reports a refused write", () => {
    const storage = new FakeStorage();
    expect(saveWorkspace(storage, ws)).toBe(true);
    expect(storage.map.get(kWorkspaceKey)).toBe(good);
    storage.failWrites = true;
    expect(saveWorkspace(storage, ws)).toBe(false);
  });

  it("writes 400 ms after the last schedule, once", () => {
    const storage = new FakeStorage();
    const saver = createWorkspaceSaver(storage, () => ws);
    saver.schedule();
    vi.advanceTimersByTime(300);
    saver.schedule();
    vi.advanceTimersByTime(300);
    expect(storage.map.has(kWorkspaceKey)).toBe(false);
    expect(saver.pending).toBe(true);
    vi.advanceTimersByTime(100);
    expect(storage.map.get(kWorkspaceKey)).toBe(good);
    expect({ pending: saver.pending, writes: saver.writes }).toEqual({ pending: false, writes: 1 });
  });

  it("flush writes only when a write waits; writeNow always; cancel drops the wait", () => {
    const storage = new FakeStorage();
    const saver = createWorkspaceSaver(storage, () => ws);
    saver.flush();
    expect(saver.writes).toBe(0);
    saver.schedule();
    saver.flush();
    expect(saver.writes).toBe(1);
    saver.writeNow();
    expect(saver.writes).toBe(2);
    saver.schedule();
    saver.cancel();
    vi.advanceTimersByTime(1000);
    expect(saver.writes).toBe(2);
  });

  it("counts neither a refused write nor a missing snapshot", () => {
    const storage = new FakeStorage();
    storage.failWrites = true;
    const refused = createWorkspaceSaver(storage, () => ws);
    refused.writeNow();
    expect(refused.writes).toBe(0);
    const early = createWorkspaceSaver(new FakeStorage(), () => null);
    early.writeNow();
    expect(early.writes).toBe(0);
  });
});
