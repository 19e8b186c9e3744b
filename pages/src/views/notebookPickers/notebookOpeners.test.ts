import { describe, expect, it, vi } from "vitest";
import type { PanelInstance } from "../../frame/workspace/workspace";
import { archivedThoughtNotice, createNotebookOpeners, kDeletedThoughtNotice, type LinkedThoughtPlace } from "./notebookOpeners";

const panel = (id: string, type = "exploration"): PanelInstance => ({ id, type, subject: null, state: {} });

function oneShot() {
  const ids = new Set<string>();
  return { ask: (id: string) => void ids.add(id), has: (id: string) => ids.has(id) };
}

function setup(create: (thoughtId?: string | null) => Promise<unknown> = async () => "nb1") {
  const reveals: { panel: string; contextId: string; entryId: string; cursor: string }[] = [];
  const focus = { editor: oneShot(), title: oneShot() };
  const deps = {
    commands: {
      exploration: { create: vi.fn(create) },
      entry: { threads: vi.fn(async (_ids: string[]): Promise<unknown> => ({ threads: [], links: [] })) },
    },
    showWorkingView: vi.fn(),
    openPanel: vi.fn((type: string) => panel(type === "context" ? "ctx-panel" : "nb-panel", type)),
    setPanelState: vi.fn(),
    findContextPanel: vi.fn((_id: string): PanelInstance | undefined => undefined),
    revealPanel: vi.fn(),
    openBranches: vi.fn(),
    reveal: (panel: string, contextId: string, entryId: string, cursor: string) =>
      void reveals.push({ panel, contextId, entryId, cursor }),
    withErrorToast: async <T>(call: () => Promise<T>) => {
      try {
        return await call();
      } catch {
        return undefined;
      }
    },
    toast: { info: vi.fn(), error: vi.fn() },
    focus,
  };
  return { deps, openers: createNotebookOpeners(deps), reveals, focus };
}

describe("openNotebook", () => {
  it("shows the Working view and opens the notebook's panel", () => {
    const { deps, openers } = setup();
    openers.openNotebook("nb7");
    expect(deps.showWorkingView).toHaveBeenCalled();
    expect(deps.openPanel).toHaveBeenCalledWith("exploration", { kind: "exploration", id: "nb7" });
    expect(deps.setPanelState).not.toHaveBeenCalled();
  });

  it("selects a note with every note unfolded", () => {
    const { deps, openers } = setup();
    openers.openNotebook("nb7", "note3");
    expect(deps.setPanelState).toHaveBeenCalledWith("nb-panel", { note: "note3", closed: [] });
  });
});

describe("createNotebook", () => {
  it("makes one notebook however often it is asked while one is being made", async () => {
    let finish!: (id: string) => void;
    const { deps, openers, focus } = setup(() => new Promise((ok) => (finish = ok)));
    const first = openers.createNotebook("t1");
    const second = openers.createNotebook("t1");
    finish("nb9");
    expect(await first).toBe("nb9");
    expect(await second).toBeNull();
    expect(deps.commands.exploration.create).toHaveBeenCalledTimes(1);
    expect(focus.editor.has("nb9")).toBe(true);
    expect(deps.openPanel).toHaveBeenCalledWith("exploration", { kind: "exploration", id: "nb9" });
  });

  it("asks a blank notebook's panel to select its title", async () => {
    const { openers, focus } = setup(async () => "blank1");
    await openers.createNotebook(null);
    expect([focus.title.has("blank1"), focus.editor.has("blank1")]).toEqual([true, false]);
  });

  it("opens nothing when making it failed", async () => {
    const { deps, openers } = setup(async () => {
      throw new Error("this context is in the Archive");
    });
    expect(await openers.createNotebook("t1")).toBeNull();
    expect(deps.openPanel).not.toHaveBeenCalled();
    // A failure leaves the way open for the next try.
    await openers.createNotebook("t1");
    expect(deps.commands.exploration.create).toHaveBeenCalledTimes(2);
  });
});

describe("revealLinkedThought", () => {
  const place = (fields: Partial<LinkedThoughtPlace> = {}): LinkedThoughtPlace => ({
    id: "c",
    context_id: "ctx",
    context_title: "Boat repairs",
    context_archived: false,
    context_deleted: false,
    deleted: false,
    ...fields,
  });

  it.each([
    ["a deleted thought", { deleted: true }, kDeletedThoughtNotice],
    ["a thought of a deleted context", { context_deleted: true, context_archived: true }, kDeletedThoughtNotice],
    ["a thought of an archived context", { context_archived: true }, archivedThoughtNotice("Boat repairs")],
  ])("only tells where %s is", async (_case, fields, notice) => {
    const { deps, openers } = setup();
    expect(await openers.revealLinkedThought(place(fields))).toBe(false);
    expect(deps.toast.info).toHaveBeenCalledWith(notice);
    expect(deps.commands.entry.threads).not.toHaveBeenCalled();
    expect(deps.showWorkingView).not.toHaveBeenCalled();
  });

  it("opens the thought's branches and asks its context's panel to jump to the thread", async () => {
    const { deps, openers, reveals } = setup();
    deps.commands.entry.threads.mockResolvedValue({
      threads: [
        {
          root_id: "a",
          entries: [
            { id: "a", parent_id: null, created_at: 10 },
            { id: "b", parent_id: "a", created_at: 20 },
            { id: "c", parent_id: "b", created_at: 30 },
          ],
        },
      ],
      links: [],
    });
    deps.findContextPanel.mockReturnValue(panel("shown", "context"));
    expect(await openers.revealLinkedThought(place())).toBe(true);
    expect(deps.openBranches).toHaveBeenCalledWith(["b", "a"]);
    expect(deps.revealPanel).toHaveBeenCalledWith("shown");
    expect(deps.openPanel).not.toHaveBeenCalled();
    expect(reveals).toEqual([{ panel: "shown", contextId: "ctx", entryId: "c", cursor: "10:a" }]);
  });

  it("opens a context panel when none shows the context, and stops at a parent loop", async () => {
    const { deps, openers, reveals } = setup();
    deps.commands.entry.threads.mockResolvedValue({
      threads: [
        {
          root_id: "a",
          entries: [
            { id: "a", parent_id: null, created_at: 1 },
            { id: "x", parent_id: "y", created_at: 2 },
            { id: "y", parent_id: "x", created_at: 3 },
            { id: "c", parent_id: "x", created_at: 4 },
          ],
        },
      ],
      links: [],
    });
    await openers.revealLinkedThought(place());
    expect(deps.openBranches).toHaveBeenCalledWith(["x", "y"]);
    expect(deps.openPanel).toHaveBeenCalledWith("context", { kind: "context", id: "ctx" });
    expect(reveals.map((r) => r.panel)).toEqual(["ctx-panel"]);
  });

  it("does nothing more without a thread root", async () => {
    const { deps, openers, reveals } = setup();
    expect(await openers.revealLinkedThought(place())).toBe(false);
    expect(deps.showWorkingView).not.toHaveBeenCalled();
    expect(reveals).toEqual([]);
  });
});
