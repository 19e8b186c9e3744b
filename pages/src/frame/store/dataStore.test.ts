import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge, type FakeCall } from "../testing/fakeBridge";
import { createDataStore, type DataStore } from "./dataStore";
import type { ContextSummary } from "./mergeSummaries";

const ctx = (id: string, last_active_at: number, title = id): ContextSummary => ({ id, last_active_at, title });
const folder = (id: string) => ({ id, name: id, created_at: 1, updated_at: 1 });

let fake: FakeBridge;
let store: DataStore;
let answers: Record<string, (call: FakeCall) => unknown>;

beforeEach(() => {
  fake = new FakeBridge();
  answers = {
    context_list: () => [ctx("a", 30), ctx("b", 20)],
    folder_list: () => [folder("f1")],
    capture_inbox_count: () => 4,
  };
  fake.handler = (call) => {
    const answer = answers[call.cmd];
    if (!answer) throw `unexpected ${call.cmd}`;
    return answer(call);
  };
  vi.stubGlobal("window", { __morBridge: fake.object });
  store = createDataStore();
});

afterEach(() => vi.unstubAllGlobals());

function updates(): () => number {
  let count = 0;
  store.subscribe(() => void count++);
  return () => count;
}

describe("refresh", () => {
  it("loads all three together and bumps every stamp in one update", async () => {
    const count = updates();
    await store.getState().refresh();
    const state = store.getState();
    expect(state.contexts.map((c) => c.id)).toEqual(["a", "b"]);
    expect(state.folders).toEqual([folder("f1")]);
    expect(state.inboxCount).toBe(4);
    expect(state.loaded).toBe(true);
    expect(state.stamps).toEqual({ inbox: 1, knowledge: 1, archive: 1 });
    expect(count()).toBe(1);
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["context_list", { filter: {} }],
      ["folder_list", {}],
      ["capture_inbox_count", {}],
    ]);
  });

  it("changes nothing and fails when one of the three fails", async () => {
    answers.folder_list = () => {
      throw { code: "io", message: "disk" };
    };
    const before = store.getState();
    await expect(before.refresh()).rejects.toMatchObject({ message: "disk" });
    expect(store.getState()).toBe(before);
  });
});

describe("refreshSummaries", () => {
  beforeEach(async () => {
    await store.getState().refresh();
  });

  it("makes no call for an empty list", async () => {
    const calls = fake.calls.length;
    await store.getState().refreshSummaries([]);
    expect(fake.calls.length).toBe(calls);
  });

  it("leaves the store untouched when a summary comes back unchanged", async () => {
    answers.context_summaries = () => [ctx("b", 20)];
    const before = store.getState();
    const count = updates();
    await before.refreshSummaries(["b"]);
    expect(fake.calls.at(-1)).toMatchObject({ cmd: "context_summaries", args: { ids: ["b"] } });
    expect(store.getState().contexts).toBe(before.contexts);
    expect(count()).toBe(0);
  });

  it.each<[string, ContextSummary[], string[]]>([
    ["re-sorts when one became active", [ctx("b", 50)], ["b", "a"]],
    ["drops an asked id missing from the reply", [], ["a"]],
  ])("%s", async (_, reply, ids) => {
    answers.context_summaries = () => reply;
    await store.getState().refreshSummaries(["b"]);
    expect(store.getState().contexts.map((c) => c.id)).toEqual(ids);
  });

  it("merges into the list current when the reply arrives", async () => {
    let reply!: (value: unknown) => void;
    answers.context_summaries = () => new Promise((resolve) => (reply = resolve));
    const pending = store.getState().refreshSummaries(["b"]);
    answers.context_list = () => [ctx("a", 30), ctx("b", 20), ctx("c", 10)];
    await store.getState().refreshContexts();
    reply([ctx("b", 20, "renamed")]);
    await pending;
    expect(store.getState().contexts.map((c) => [c.id, c.title])).toEqual([
      ["a", "a"],
      ["b", "renamed"],
      ["c", "c"],
    ]);
  });
});

describe("single reads", () => {
  it("refreshContexts and refreshFolders replace their lists", async () => {
    await store.getState().refreshContexts();
    await store.getState().refreshFolders();
    expect(store.getState().contexts.map((c) => c.id)).toEqual(["a", "b"]);
    expect(store.getState().folders).toEqual([folder("f1")]);
    expect(store.getState().loaded).toBe(false);
  });

  it("refreshInbox changes the store only when the count differs", async () => {
    const count = updates();
    await store.getState().refreshInbox();
    expect(store.getState().inboxCount).toBe(4);
    await store.getState().refreshInbox();
    expect(count()).toBe(1);
  });

  it("lets a command failure through and keeps the state", async () => {
    answers.capture_inbox_count = () => {
      throw "the vault is not open";
    };
    const before = store.getState();
    await expect(before.refreshInbox()).rejects.toMatchObject({ message: "the vault is not open" });
    expect(store.getState()).toBe(before);
  });
});

describe("touch", () => {
  it.each([
    [{ inbox: true }, { inbox: 1, knowledge: 0, archive: 0 }, 1],
    [{ knowledge: true, archive: true }, { inbox: 0, knowledge: 1, archive: 1 }, 1],
    [{ inbox: false }, { inbox: 0, knowledge: 0, archive: 0 }, 0],
    [{}, { inbox: 0, knowledge: 0, archive: 0 }, 0],
  ])("touch(%o)", (flags, stamps, expectedUpdates) => {
    const count = updates();
    store.getState().touch(flags);
    expect(store.getState().stamps).toEqual(stamps);
    expect(count()).toBe(expectedUpdates);
  });
});
