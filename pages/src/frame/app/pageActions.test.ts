import { describe, expect, it } from "vitest";
import { settle } from "../testing/fakeBridge";
import { createUiStore } from "../ui/uiStore";
import type { FiledContext, FolderLike } from "../shared/folderRules";
import { createPageActions } from "./pageActions";

function setup(options: { fail?: Record<string, unknown>; folders?: FolderLike[]; contexts?: FiledContext[]; active?: string | null; archived?: Record<string, number> } = {}) {
  const log: string[] = [];
  const toasts: string[] = [];
  const ui = createUiStore();
  ui.setState({ contextId: options.active ?? null });
  const answer = (name: string, value: unknown = null) => {
    log.push(name);
    const failure = options.fail?.[name.split(" ")[0]];
    return failure === undefined ? Promise.resolve(value) : Promise.reject(failure);
  };
  const actions = createPageActions({
    ui,
    data: { getState: () => ({ folders: options.folders ?? [], contexts: options.contexts ?? [] }) },
    commands: {
      context: {
        switch: (id) => answer(`context_switch ${id}`),
        get: (id) => answer(`context_get ${id}`, { id, archived_at: options.archived?.[id] ?? null }),
        archive: (id) => answer(`context_archive ${id}`),
        remove: (id) => answer(`context_delete ${id}`),
        setFolder: (id, folder) => answer(`context_set_folder ${id} ${folder}`),
      },
      folder: { move: (id, parent) => answer(`folder_move ${id} ${parent}`) },
      ui: { setActive: (id) => answer(`active_context_set ${id}`) },
    },
    flushAll: async () => void log.push("flush"),
    toast: { info: (t) => void toasts.push(`info: ${t}`), error: (t) => void toasts.push(`error: ${t}`) },
    workspace: {
      revealPrimaryPanel: () => void log.push("revealPrimaryPanel"),
      toggleSidebar: () => void log.push("toggleSidebar"),
      setSidebar: (change) => void log.push(`setSidebar ${JSON.stringify(change)}`),
    },
    sendFocusComposer: () => void log.push("focus composer"),
  });
  return { actions, ui, log, toasts };
}

describe("switchContext", () => {
  it("on the active context only reveals it, shows Working and focuses the composer", async () => {
    const { actions, ui, log } = setup({ active: "c1" });
    ui.setState({ view: "inbox" });
    await actions.switchContext("c1");
    expect(log).toEqual(["revealPrimaryPanel", "focus composer"]);
    expect(ui.getState().view).toBe("working");
  });

  it("flushes, then switches, showing the Working view at once", async () => {
    const { actions, ui, log } = setup({ active: "c1" });
    ui.setState({ view: "archive" });
    await actions.switchContext("c2");
    expect(log).toEqual(["flush", "context_switch c2"]);
    expect(ui.getState()).toMatchObject({ contextId: "c2", view: "working" });
  });

  it("puts the previous context back when the program refuses", async () => {
    const { actions, ui, toasts } = setup({ active: "c1", fail: { context_switch: new Error("no such context") } });
    await actions.switchContext("c2");
    expect(ui.getState().contextId).toBe("c1");
    expect(toasts).toEqual(["error: no such context"]);
  });

  it("keeps a later choice when an earlier switch fails", async () => {
    const { actions, ui } = setup({ active: "c1", fail: { context_switch: "refused" } });
    const first = actions.switchContext("c2");
    await settle();
    ui.setState({ contextId: "c3" });
    await first;
    expect(ui.getState().contextId).toBe("c3");
  });

  it("to null clears the active context and tells the program, ignoring its failure", async () => {
    const { actions, ui, log, toasts } = setup({ active: "c1", fail: { active_context_set: "boom" } });
    await actions.switchContext(null);
    await settle();
    expect(log).toEqual(["flush", "active_context_set null"]);
    expect(ui.getState().contextId).toBeNull();
    expect(toasts).toEqual([]);
  });
});

describe("archiveContext and removeContext", () => {
  it("archiving the active context clears it; archiving another leaves it", async () => {
    const one = setup({ active: "c1", archived: { c1: 5 } });
    expect(await one.actions.archiveContext("c1", "Garden")).toBe(true);
    expect(one.log).toEqual(["flush", "context_archive c1", "context_get c1", "active_context_set null"]);
    expect(one.ui.getState().contextId).toBeNull();
    expect(one.toasts).toEqual(["info: Archived “Garden”. You can restore it from the Archive."]);

    const other = setup({ active: "c1", archived: { c2: 5 } });
    expect(await other.actions.archiveContext("c2", "Other")).toBe(true);
    expect(other.ui.getState().contextId).toBe("c1");
  });

  it("leaves the active context when reading it fails", async () => {
    const { actions, ui } = setup({ active: "c1", fail: { context_get: "gone" } });
    await actions.leaveArchivedContext();
    expect(ui.getState().contextId).toBeNull();
  });

  it("a refused archive or delete shows the message and changes nothing", async () => {
    const { actions, ui, toasts } = setup({
      active: "c1",
      fail: { context_archive: new Error("it is archived already"), context_delete: new Error("not found") },
    });
    expect(await actions.archiveContext("c1", "Garden")).toBe(false);
    expect(await actions.removeContext("c1")).toBe(false);
    expect(ui.getState().contextId).toBe("c1");
    expect(toasts).toEqual(["error: it is archived already", "error: not found"]);
  });

  it("deleting the active context clears it; deleting another does not", async () => {
    const one = setup({ active: "c1" });
    expect(await one.actions.removeContext("c1")).toBe(true);
    expect(one.log).toEqual(["flush", "context_delete c1", "active_context_set null"]);
    expect(one.ui.getState().contextId).toBeNull();

    const other = setup({ active: "c1" });
    expect(await other.actions.removeContext("c2")).toBe(true);
    expect(other.log).toEqual(["flush", "context_delete c2"]);
    expect(other.ui.getState().contextId).toBe("c1");
  });
});

describe("moveToFolder", () => {
  const folders: FolderLike[] = [
    { id: "f1", name: "Work" },
    { id: "f2", parent_id: "f1", name: "Clients" },
    { id: "f3", name: "Home" },
  ];
  const contexts: FiledContext[] = [{ id: "c1", folder_id: "f3" }];

  it("does nothing for a move the rules refuse", async () => {
    const { actions, log, toasts } = setup({ folders, contexts });
    expect(await actions.moveToFolder({ kind: "context", id: "c1", label: "Plan" }, "f3")).toBe(false);
    expect(await actions.moveToFolder({ kind: "folder", id: "f1", label: "Work" }, "f2")).toBe(false);
    expect(log).toEqual([]);
    expect(toasts).toEqual([]);
  });

  it("moves a context two levels deep, opening the folder and its parent", async () => {
    const { actions, ui, log, toasts } = setup({ folders, contexts });
    expect(await actions.moveToFolder({ kind: "context", id: "c1", label: "Plan" }, "f2")).toBe(true);
    expect(log).toEqual(["flush", "context_set_folder c1 f2"]);
    expect(ui.getState().openFolders).toEqual({ f1: true, f2: true });
    expect(toasts).toEqual(["info: Moved “Plan” to Work / Clients."]);
  });

  it("moves a folder to the top level without flushing", async () => {
    const { actions, log, toasts } = setup({ folders, contexts });
    expect(await actions.moveToFolder({ kind: "folder", id: "f2", label: "Clients" }, null)).toBe(true);
    expect(log).toEqual(["folder_move f2 null"]);
    expect(toasts).toEqual(["info: Moved “Clients” to the top level."]);
  });

  it("reports a refusal by the program", async () => {
    const { actions, ui, toasts } = setup({ folders, contexts, fail: { context_set_folder: new Error("folder is archived") } });
    expect(await actions.moveToFolder({ kind: "context", id: "c1", label: "Plan" }, "f1")).toBe(false);
    expect(toasts).toEqual(["error: folder is archived"]);
    expect(ui.getState().openFolders).toEqual({});
  });
});

describe("views, the context list and links", () => {
  it("toggleContextList hides or shows the list in Working, and elsewhere goes to Working with the list shown", () => {
    const { actions, ui, log } = setup();
    actions.toggleContextList();
    ui.setState({ view: "inbox" });
    actions.toggleContextList();
    expect(log).toEqual(["toggleSidebar", 'setSidebar {"visible":true}']);
    expect(ui.getState().view).toBe("working");
  });

  it("openLinkedItem shows the Inbox for a capture and switches to the item's context otherwise", async () => {
    const { actions, ui, log } = setup();
    actions.openLinkedItem({ entity_type: "capture", id: "cap1", context_id: "c9" });
    expect(ui.getState().view).toBe("inbox");
    actions.openLinkedItem({ entity_type: "entry", id: "e1", context_id: "c2" });
    actions.openLinkedItem({ entity_type: "exploration", id: "x1", context_id: null });
    await settle();
    expect(log).toEqual(["flush", "context_switch c2"]);
    actions.openLinkedItem({ entity_type: "context", id: "c2" });
    await settle();
    expect(log.at(-1)).toBe("focus composer");
  });

  it("withErrorToast gives the result, or nothing with an error toast", async () => {
    const { actions, toasts } = setup();
    expect(await actions.withErrorToast(async () => 7)).toBe(7);
    expect(await actions.withErrorToast(() => Promise.reject(new Error("disk full")))).toBeUndefined();
    expect(await actions.withErrorToast(() => Promise.reject("bare text"))).toBeUndefined();
    expect(toasts).toEqual(["error: disk full", "error: bare text"]);
  });
});
