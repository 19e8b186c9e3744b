import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChangeEvent } from "../changes/changeTypes";
import { PageCommandError } from "../commands/pageCommandError";
import { linkedThought } from "./notebookFixtures";
import type { NotebookDetail, StoredNote } from "./notebookRecords";
import { createNotebookStore, kNoteConflictText, kRenamedElsewhere, type NotebookCommands } from "./notebookStore";

// A small stand-in for the program: one notebook whose notes check the rev a save expects.
class FakeProgram {
  title = "Garden plan";
  rev = 1;
  notes = new Map<string, StoredNote>();
  calls: { cmd: string; args: unknown[] }[] = [];
  thoughts: NotebookDetail["thoughts"] = [];
  failNext: Record<string, PageCommandError> = {};
  /** While set, replies wait for it. */
  hold: Promise<void> | null = null;
  private nextId = 1;

  constructor() {
    this.put("n1", "Beds", "raised beds");
  }

  put(id: string, title: string, body: string, parent: string | null = null): StoredNote {
    const note: StoredNote = {
      id,
      exploration_id: "nb",
      parent_id: parent,
      title,
      body,
      position: this.notes.size,
      created_at: 1,
      updated_at: 1,
      rev: (this.notes.get(id)?.rev ?? 0) + 1,
    };
    this.notes.set(id, note);
    return note;
  }

  /** Another writer: the same text with a higher rev (a move, another settle). */
  bumpRev(id: string) {
    const note = this.notes.get(id)!;
    this.notes.set(id, { ...note, rev: note.rev + 1 });
  }

  private record<T>(cmd: string, args: unknown[], run: () => T): Promise<T> {
    this.calls.push({ cmd, args });
    const failure = this.failNext[cmd];
    if (failure) {
      delete this.failNext[cmd];
      return Promise.reject(failure);
    }
    return (this.hold ?? Promise.resolve()).then(run);
  }

  detail = (): NotebookDetail => ({
    id: "nb",
    title: this.title,
    rev: this.rev,
    created_at: 1,
    deleted: false,
    thoughts: this.thoughts,
    notes: [...this.notes.values()],
  });

  commands: NotebookCommands = {
    get: (id) => this.record("get", [id], () => this.detail()),
    rename: (id, title, expectedRev) =>
      this.record("rename", [id, title, expectedRev], () => {
        if (expectedRev !== this.rev) throw new PageCommandError("conflict", "conflict: notebook changed");
        this.title = title;
        this.rev += 1;
        return this.detail();
      }),
    note: (id) =>
      this.record("note", [id], () => {
        const note = this.notes.get(id);
        if (!note) throw new PageCommandError("not_found", `not found: note ${id}`);
        return { ...note };
      }),
    addNote: (nb, parent, title) => this.record("addNote", [nb, parent, title], () => this.put(`new${this.nextId++}`, title, "", parent)),
    moveNote: (id, parent, index) => this.record("moveNote", [id, parent, index], () => [...this.notes.values()]),
    saveNote: (id, patch, settle) =>
      this.record("saveNote", [id, patch, settle], () => {
        const note = this.notes.get(id)!;
        const p = patch as { title?: string; body?: string; expected_rev?: number };
        if (p.expected_rev !== undefined && p.expected_rev !== note.rev)
          throw new PageCommandError("conflict", `conflict: note changed (have rev ${p.expected_rev}, stored rev ${note.rev})`);
        const title = p.title ?? note.title;
        const body = p.body ?? note.body;
        if (title === note.title && body === note.body) return { ...note };
        const saved = { ...note, title, body, rev: note.rev + 1 };
        this.notes.set(id, saved);
        return { ...saved };
      }),
    removeNote: (id) => this.record("removeNote", [id], () => void this.notes.delete(id)),
    link: (id, thought) => this.record("link", [id, thought], () => null),
    unlink: (id, thought) => this.record("unlink", [id, thought], () => null),
  };

  saves() {
    return this.calls.filter((c) => c.cmd === "saveNote").map((c) => c.args);
  }
  count(cmd: string) {
    return this.calls.filter((c) => c.cmd === cmd).length;
  }
}

let program: FakeProgram;
let toasts: { info: string[]; error: string[] };
let listeners: ((events: ChangeEvent[], overflow: boolean) => void)[];
let notebooks: ReturnType<typeof createNotebookStore>;

beforeEach(() => {
  vi.useFakeTimers();
  program = new FakeProgram();
  toasts = { info: [], error: [] };
  listeners = [];
  notebooks = createNotebookStore({
    commands: program.commands,
    toast: { info: (t) => toasts.info.push(t), error: (t) => toasts.error.push(t) },
    onChanges: (listener) => {
      listeners.push(listener);
      return () => undefined;
    },
  });
});

afterEach(() => vi.useRealTimers());

const state = () => notebooks.store.getState().notebooks.nb;
const draft = (id = "n1") => state().notes.find((n) => n.id === id)!;
const flush = () => vi.advanceTimersByTimeAsync(0);

async function opened() {
  const release = notebooks.retainNotebook("nb");
  await flush();
  expect(state().status).toBe("ready");
  program.calls = [];
  return release;
}

describe("saving notes", () => {
  it("sends one autosave 600 ms after the last keystroke, with settle false", async () => {
    await opened();
    notebooks.editNoteDraft("nb", "n1", { body: "raised beds a" });
    await vi.advanceTimersByTimeAsync(400);
    notebooks.editNoteDraft("nb", "n1", { body: "raised beds ab" });
    await vi.advanceTimersByTimeAsync(599);
    expect(program.saves()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(program.saves()).toEqual([["n1", { title: "Beds", body: "raised beds ab", expected_rev: 1 }, false]]);
    expect(draft()).toMatchObject({ rev: 2, savedBody: "raised beds ab", unsettled: true, saving: false });
  });

  it("settles on leaving with only the expected rev after an autosave, and sends nothing for a clean note", async () => {
    await opened();
    expect(await notebooks.saveNoteDraft("nb", "n1", true)).toBeNull();
    expect(program.saves()).toEqual([]);

    notebooks.editNoteDraft("nb", "n1", { body: "typed" });
    await vi.advanceTimersByTimeAsync(600);
    expect(await notebooks.saveNoteDraft("nb", "n1", true)).toBeNull();
    expect(program.saves()[1]).toEqual(["n1", { expected_rev: 2 }, true]);
    expect(draft().unsettled).toBe(false);

    expect(await notebooks.flushNotebook("nb")).toBeNull();
    expect(program.saves()).toHaveLength(2);
  });

  it("repeats a save whose note only changed its rev elsewhere", async () => {
    await opened();
    program.bumpRev("n1");
    notebooks.editNoteDraft("nb", "n1", { body: "mine" });
    await vi.advanceTimersByTimeAsync(600);
    expect(program.saves().map((s) => (s[1] as { expected_rev: number }).expected_rev)).toEqual([1, 2]);
    expect(program.notes.get("n1")!.body).toBe("mine");
    expect(draft()).toMatchObject({ conflict: false, rev: 3 });
  });

  it("marks a real change elsewhere as a conflict and keeps the typed text", async () => {
    await opened();
    program.put("n1", "Beds", "theirs");
    notebooks.editNoteDraft("nb", "n1", { body: "mine" });
    await vi.advanceTimersByTimeAsync(600);
    expect(draft()).toMatchObject({ conflict: true, body: "mine", saving: false });
    expect(program.notes.get("n1")!.body).toBe("theirs");
    // Nothing more is sent until the user chooses.
    notebooks.editNoteDraft("nb", "n1", { body: "mine more" });
    await vi.advanceTimersByTimeAsync(600);
    expect(await notebooks.flushNotebook("nb")).toBe(kNoteConflictText);
    expect(program.saves()).toHaveLength(1);
  });

  it("keeps mine over the stored text, or takes theirs in place of mine", async () => {
    await opened();
    program.put("n1", "Beds", "theirs");
    notebooks.editNoteDraft("nb", "n1", { body: "mine" });
    await vi.advanceTimersByTimeAsync(600);
    expect(await notebooks.keepMyNote("nb", "n1")).toBeNull();
    expect(program.notes.get("n1")!.body).toBe("mine");
    expect(program.saves().at(-1)![2]).toBe(true);
    expect(draft()).toMatchObject({ conflict: false, savedBody: "mine", unsettled: false });

    program.put("n1", "Beds", "theirs again");
    notebooks.editNoteDraft("nb", "n1", { body: "mine again" });
    await vi.advanceTimersByTimeAsync(600);
    expect(draft().conflict).toBe(true);
    expect(await notebooks.takeTheirNote("nb", "n1")).toBeNull();
    expect(draft()).toMatchObject({ conflict: false, body: "theirs again", savedBody: "theirs again", rev: 4 });
  });

  it("saves again before settling when the text changed during the save", async () => {
    await opened();
    notebooks.editNoteDraft("nb", "n1", { body: "one" });
    let open = () => {};
    program.hold = new Promise((resolve) => (open = resolve));
    const saving = notebooks.saveNoteDraft("nb", "n1", true);
    await flush();
    expect(program.saves()).toHaveLength(1);
    notebooks.editNoteDraft("nb", "n1", { body: "two" });
    program.hold = null;
    open();
    expect(await saving).toBeNull();
    expect(program.saves().map((s) => [(s[1] as { body?: string }).body, s[2]])).toEqual([
      ["one", true],
      ["two", true],
    ]);
  });

  it("tells any other failure, keeps the note dirty and gives the text", async () => {
    await opened();
    program.failNext.saveNote = new PageCommandError("database", "database: disk full");
    notebooks.editNoteDraft("nb", "n1", { body: "kept" });
    expect(await notebooks.saveNoteDraft("nb", "n1", true)).toBe("database: disk full");
    expect(toasts.error).toEqual(["database: disk full"]);
    expect(draft()).toMatchObject({ body: "kept", savedBody: "raised beds", saving: false });
  });
});

describe("the notebook title", () => {
  it("renames 600 ms after typing, with line breaks as spaces, and keeps the draft until leaving", async () => {
    await opened();
    notebooks.editNotebookTitle("nb", "Kitchen\ngarden");
    await vi.advanceTimersByTimeAsync(600);
    expect(program.calls).toEqual([{ cmd: "rename", args: ["nb", "Kitchen garden", 1] }]);
    expect(state()).toMatchObject({ title: "Kitchen garden", rev: 2, titleDraft: "Kitchen garden" });
    await notebooks.saveNotebookTitle("nb", true);
    expect(state().titleDraft).toBeNull();
    expect(program.count("rename")).toBe(1);
  });

  it("never sends a blank title, and leaving the field shows the stored one again", async () => {
    await opened();
    notebooks.editNotebookTitle("nb", "Kitch");
    notebooks.editNotebookTitle("nb", "   ");
    await vi.advanceTimersByTimeAsync(2000);
    expect(program.count("rename")).toBe(0);
    expect(state().titleDraft).toBe("   ");
    expect(await notebooks.saveNotebookTitle("nb", false)).toBeNull();
    expect(state().titleDraft).toBe("   ");
    expect(await notebooks.saveNotebookTitle("nb", true)).toBeNull();
    expect(program.count("rename")).toBe(0);
    expect(state()).toMatchObject({ titleDraft: null, title: "Garden plan" });
  });

  it("retries a rename whose notebook only changed its rev, and gives way to a real rename elsewhere", async () => {
    await opened();
    program.rev = 5;
    notebooks.editNotebookTitle("nb", "Mine");
    await notebooks.saveNotebookTitle("nb", true);
    expect(program.title).toBe("Mine");
    expect(toasts.info).toEqual([]);

    program.title = "Theirs";
    program.rev += 1;
    notebooks.editNotebookTitle("nb", "Mine again");
    await notebooks.saveNotebookTitle("nb", false);
    expect(toasts.info).toEqual([kRenamedElsewhere]);
    expect(state()).toMatchObject({ title: "Theirs", titleDraft: null });
    expect(program.title).toBe("Theirs");
  });
});

describe("following changes", () => {
  const event = (entity: string, id: string | null, parent_id: string | null = null, context_id: string | null = null): ChangeEvent => ({
    entity,
    op: "updated",
    id,
    parent_id,
    context_id,
    ends: [],
  });

  it("reloads once, 40 ms after the first of a burst of events", async () => {
    program.thoughts = [linkedThought()];
    await opened();
    for (let i = 0; i < 5; i++) listeners[0]([event("entry", "t1")], false);
    listeners[0]([event("exploration_note", "n1", "nb"), event("entry", "someone else")], false);
    await vi.advanceTimersByTimeAsync(39);
    expect(program.count("get")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(program.count("get")).toBe(1);
  });

  it.each([
    [[event("exploration", "nb")], false, ["nb"]],
    [[event("exploration", "other")], false, []],
    [[event("exploration_note", "n9", "nb")], false, ["nb"]],
    [[event("exploration_link", null)], false, ["nb"]],
    [[event("context", "c1")], false, ["nb"]],
    [[event("context", "c2")], false, []],
    [[event("entry", "t2")], false, []],
    [[event("ref", "r")], true, ["nb"]],
  ])("%j (overflow %s) reloads %j", async (events, overflow, reloaded) => {
    program.thoughts = [linkedThought()];
    await opened();
    expect([...notebooks.notebooksToReload(events, overflow)]).toEqual(reloaded);
  });

  it("keeps what the user typed when a reload brings a stored change", async () => {
    await opened();
    notebooks.editNoteDraft("nb", "n1", { body: "typing" });
    program.put("n1", "Beds", "theirs");
    await notebooks.reloadNotebook("nb");
    expect(draft()).toMatchObject({ body: "typing", rev: 1 });
  });
});

describe("releasing a notebook", () => {
  it("settles on the last release and forgets a notebook that holds nothing unsaved", async () => {
    const release = await opened();
    notebooks.editNoteDraft("nb", "n1", { body: "last words" });
    release();
    await flush();
    expect(program.saves()).toEqual([["n1", { title: "Beds", body: "last words", expected_rev: 1 }, true]]);
    expect(notebooks.store.getState().notebooks.nb).toBeUndefined();
  });

  it("keeps a notebook whose save failed, with the typed text, and reloads it when opened again", async () => {
    const release = await opened();
    program.failNext.saveNote = new PageCommandError("database", "database: busy");
    notebooks.editNoteDraft("nb", "n1", { body: "unsaved" });
    release();
    await flush();
    expect(draft()).toMatchObject({ body: "unsaved" });
    notebooks.retainNotebook("nb");
    await flush();
    expect(program.count("get")).toBe(1);
    expect(draft().body).toBe("unsaved");
  });
});

describe("the flusher's answer", () => {
  it("is null when all is saved, else the first failure's text", async () => {
    await opened();
    expect(await notebooks.flushAllNotebooks()).toBeNull();
    program.put("n1", "Beds", "theirs");
    notebooks.editNoteDraft("nb", "n1", { body: "mine" });
    expect(await notebooks.flushAllNotebooks()).toBe(kNoteConflictText);
  });
});

describe("notes in the tree", () => {
  it("adds an empty note, moves after saving what is typed, and deletes after settling", async () => {
    await opened();
    const id = await notebooks.addNoteDraft("nb", "n1");
    expect(program.calls[0]).toEqual({ cmd: "addNote", args: ["nb", "n1", ""] });
    expect(state().notes.map((n) => n.id)).toEqual(["n1", id]);

    notebooks.editNoteDraft("nb", "n1", { title: "Beds!" });
    expect(await notebooks.moveNoteDraft("nb", id!, { parent: null, index: 0 })).toBe(true);
    expect(program.calls.slice(1).map((c) => c.cmd)).toEqual(["saveNote", "moveNote"]);

    program.calls = [];
    expect(await notebooks.removeNoteDraft("nb", "n1")).toBe(true);
    expect(program.calls.map((c) => c.cmd)).toEqual(["saveNote", "removeNote", "get"]);
    expect(state().notes.map((n) => n.id)).toEqual([id]);
  });
});
