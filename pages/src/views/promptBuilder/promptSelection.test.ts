import { describe, expect, it, vi } from "vitest";
import type { ChangeEvent } from "../../frame/changes/changeTypes";
import type { DialogRequest } from "../../frame/dialogs/dialogRequest";
import { createPromptSelection, kNoLongerHere } from "./promptSelection";

const entry = (id: string, context_id = "c1") => ({
  id,
  context_id,
  parent_id: null,
  created_at: Number(id.replace(/\D/g, "")) || 1,
  kind: "thought",
  state: "open",
  in_progress: false,
  considered: false,
  moved_to: null,
  body: `thought ${id}`,
});

function rig(live: (ids: string[]) => ReturnType<typeof entry>[] = (ids) => ids.map((id) => entry(id))) {
  const listeners: ((events: ChangeEvent[], overflow: boolean) => void)[] = [];
  const dialogs: DialogRequest[] = [];
  const errors: string[] = [];
  const threads = vi.fn(async (ids: string[]) => ({ threads: [{ root_id: ids[0], entries: live(ids) }], links: [] }));
  const selection = createPromptSelection({
    threads,
    onChanges: (listener) => {
      listeners.push(listener);
      return () => listeners.splice(listeners.indexOf(listener), 1);
    },
    openDialog: (r) => dialogs.push(r),
    toast: { info: () => {}, error: (text) => errors.push(text) },
    errorText: (e) => (e instanceof Error ? e.message : String(e)),
  });
  const change = (events: Partial<ChangeEvent>[], overflow = false) =>
    [...listeners].forEach((l) => l(events.map((e) => ({ entity: "entry", op: "updated", id: null, context_id: null, parent_id: null, ends: [], ...e })), overflow));
  return { selection, listeners, dialogs, errors, threads, change, state: () => selection.store.getState() };
}

describe("the prompt selection", () => {
  it("asks for the selected thoughts in slices of 500 and keeps only those of its context", async () => {
    const r = rig((ids) => ids.map((id) => entry(id, id === "t7" ? "other" : "c1")));
    r.selection.startPromptSelection("c1");
    r.selection.selectVisible(Array.from({ length: 1001 }, (_, i) => `t${i}`));
    const gathered = await r.selection.gatherSelectedThoughts();
    expect(r.threads.mock.calls.map(([ids]) => ids.length)).toEqual([500, 500, 1]);
    expect(gathered?.found).toHaveLength(1000);
    expect(gathered?.found.includes("t7")).toBe(false);
    expect(r.state().selected.has("t7")).toBe(false);
    expect(r.state().selected.size).toBe(1000);
  });

  it("toggles, clears, and starts afresh for another context", () => {
    const r = rig();
    r.selection.startPromptSelection("c1");
    r.selection.togglePromptSelection("a");
    r.selection.togglePromptSelection("b");
    r.selection.togglePromptSelection("a");
    expect([...r.state().selected]).toEqual(["b"]);
    r.selection.startPromptSelection("c1");
    expect([...r.state().selected]).toEqual(["b"]);
    r.selection.startPromptSelection("c2");
    expect(r.state()).toMatchObject({ contextId: "c2", generating: false });
    expect(r.state().selected.size).toBe(0);
    expect(r.listeners).toHaveLength(1);
    r.selection.clearPromptSelection();
    expect(r.state().contextId).toBe("c2");
  });

  it("generates the thoughts text into the build-prompt dialog and stays on", async () => {
    const r = rig();
    r.selection.startPromptSelection("c1");
    r.selection.togglePromptSelection("t1");
    await r.selection.generatePrompt();
    expect(r.dialogs).toEqual([{ type: "build-prompt", thoughts: "Thoughts:\n\n- thought t1" }]);
    expect(r.state()).toMatchObject({ contextId: "c1", generating: false });
  });

  it("says when none of the selected thoughts is here any more", async () => {
    const r = rig(() => []);
    r.selection.startPromptSelection("c1");
    r.selection.togglePromptSelection("t1");
    await r.selection.generatePrompt();
    expect(r.dialogs).toEqual([]);
    expect(r.errors).toEqual([kNoLongerHere]);
    expect(r.state().selected.size).toBe(0);
  });

  it("ended while gathering: no dialog, no error, and the new state untouched", async () => {
    let release: () => void = () => {};
    const r = rig();
    r.threads.mockImplementationOnce(
      (ids: string[]) => new Promise((resolve) => (release = () => resolve({ threads: [{ root_id: ids[0], entries: ids.map((id) => entry(id)) }], links: [] }))),
    );
    r.selection.startPromptSelection("c1");
    r.selection.togglePromptSelection("t1");
    const generating = r.selection.generatePrompt();
    expect(r.state().generating).toBe(true);
    r.selection.endPromptSelection();
    release();
    await generating;
    expect(r.dialogs).toEqual([]);
    expect(r.errors).toEqual([]);
    expect(r.state()).toMatchObject({ contextId: null, generating: false });
  });

  it("a failure while generating shows its text and clears generating", async () => {
    const r = rig();
    r.threads.mockRejectedValueOnce(new Error("the vault is not open"));
    r.selection.startPromptSelection("c1");
    r.selection.togglePromptSelection("t1");
    await r.selection.generatePrompt();
    expect(r.errors).toEqual(["the vault is not open"]);
    expect(r.state().generating).toBe(false);
  });

  it("follows changes: a deleted context ends it, a change of a selected thought prunes, others do nothing", async () => {
    const r = rig((ids) => ids.filter((id) => id !== "t2").map((id) => entry(id)));
    r.selection.startPromptSelection("c1");
    r.selection.selectVisible(["t1", "t2"]);
    r.change([{ id: "t9" }]);
    r.change([{ entity: "context", op: "deleted", id: "c2" }]);
    expect(r.threads).not.toHaveBeenCalled();
    r.change([{ id: "t2", op: "deleted" }]);
    await vi.waitFor(() => expect([...r.state().selected]).toEqual(["t1"]));
    r.change([], true);
    r.change([{ id: null }]);
    expect(r.threads).toHaveBeenCalledTimes(3);
    r.change([{ entity: "context", op: "deleted", id: "c1" }]);
    expect(r.state().contextId).toBeNull();
    expect(r.listeners).toHaveLength(0);
  });
});
