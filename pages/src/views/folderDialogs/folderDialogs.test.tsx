// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DialogHost } from "../../frame/dialogs/DialogHost";
import type { DialogRequest } from "../../frame/dialogs/dialogRequest";
import { loadLazyDialogs } from "../../frame/dialogs/lazyDialog";
import { dataStore, type ContextSummary, type Folder } from "../../frame/store/dataStore";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import "../../root/registrations";
import { archiveFolderReach, archivedFolderNotice, folderHoldings, folderNameTitle, placeIndent } from "./folderDialogTexts";

const folder = (id: string, name: string, parent_id: string | null = null): Folder =>
  ({ id, name, parent_id, created_at: 1, updated_at: 1 }) as Folder;
const context = (id: string, folder_id: string | null, finished: string | null = null): ContextSummary =>
  ({ id, title: `Context ${id}`, folder_id, finished, last_active_at: 1 }) as ContextSummary;

let bridge: FakeBridge;
/** The program's answers by command; a function that throws is a refusal. */
let answers: Record<string, (args: Record<string, unknown>) => unknown>;
const sent = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const refuse = (message: string) => () => {
  throw { code: "conflict", message };
};

// The dialogs' own code, so that each draws at once when asked for.
beforeAll(() => loadLazyDialogs());
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});
beforeEach(() => {
  bridge = new FakeBridge("main");
  answers = {};
  bridge.handler = (call) => (answers[call.cmd] ?? (() => null))(call.args as Record<string, unknown>);
  vi.stubGlobal("__morBridge", bridge.object);
  uiStore.setState({ dialog: null, toasts: [], openFolders: {} });
  dataStore.setState({
    folders: [folder("trips", "Trips"), folder("coast", "Coast", "trips"), folder("empty", "Empty one"), folder("deep", "Deep", "coast")],
    contexts: [context("a", "trips"), context("b", "trips", "completed"), context("c", null)],
  });
});

const open = (request: DialogRequest) => {
  render(<DialogHost />);
  act(() => uiStore.getState().openDialog(request));
};
const dialogText = () => document.querySelector("[data-dialog]")?.textContent ?? "";
const toasts = () => uiStore.getState().toasts.map((t) => t.text);

describe("the folder dialogs' texts", () => {
  it.each([
    [0, 1, "1 folder"],
    [2, 1, "1 folder and 2 contexts"],
    [1, 0, "1 context"],
    [3, 2, "2 folders and 3 contexts"],
  ])("a folder with %i contexts and %i subfolders holds %s", (contexts, subfolders, text) => {
    expect(folderHoldings(contexts, subfolders)).toBe(text);
  });

  it("speaks of the folders an archive reaches only when there are subfolders", () => {
    expect(archiveFolderReach(3, 1)).toBe("3 contexts in 2 folders");
    expect(archiveFolderReach(1, 0)).toBe("1 context");
    expect(archivedFolderNotice("Trips", 2)).toBe("Archived “Trips” with 2 contexts. You can restore it from the Archive.");
    expect(archivedFolderNotice("Trips", 0)).toBe("Archived “Trips”. You can restore it from the Archive.");
  });

  it("titles the naming dialog by its mode and indents places by depth", () => {
    expect([folderNameTitle("rename", true), folderNameTitle("create", true), folderNameTitle("create", false)]).toEqual([
      "Rename folder",
      "New subfolder",
      "New folder",
    ]);
    expect([placeIndent(null), placeIndent(0), placeIndent(2)]).toEqual([12, 30, 66]);
  });
});

describe("DeleteFolderDialog", () => {
  it("offers to archive a folder that holds a subfolder and two contexts, one finished", () => {
    open({ type: "delete-folder", folderId: "trips" });
    expect(screen.getByRole("dialog", { name: "This folder is not empty" })).toBeTruthy();
    expect(dialogText()).toContain("It holds 2 folders and 2 contexts.");
    fireEvent.click(screen.getByText("Archive folder instead…"));
    expect(uiStore.getState().dialog).toEqual({ type: "archive-folder", folderId: "trips" });
  });

  it("deletes an empty folder with its notice", async () => {
    open({ type: "delete-folder", folderId: "empty" });
    expect(dialogText()).toContain("It is empty, so deleting it removes only the folder.");
    fireEvent.click(screen.getByText("Delete folder"));
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(sent("folder_delete")).toEqual([{ id: "empty" }]);
    expect(toasts()).toContain("Deleted the empty folder “Empty one”.");
  });

  it("draws nothing once its folder is gone", () => {
    open({ type: "delete-folder", folderId: "trips" });
    act(() => dataStore.setState({ folders: [] }));
    expect(document.querySelector("[data-dialog]")).toBeNull();
  });
});

describe("ArchiveFolderDialog", () => {
  it("counts the contexts in the folder and its subfolders, and names the reply's count", async () => {
    dataStore.setState({ contexts: [context("a", "trips"), context("b", "coast"), context("d", "coast")] });
    answers.folder_archive = () => ({ folders: 2, contexts: 3 });
    open({ type: "archive-folder", folderId: "trips" });
    expect(dialogText()).toContain("3 contexts in 3 folders will leave your Working list");
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(toasts()).toContain("Archived “Trips” with 3 contexts. You can restore it from the Archive.");
  });

  it("stays open when the program refuses", async () => {
    answers.folder_archive = refuse("the folder is gone");
    open({ type: "archive-folder", folderId: "coast" });
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    await waitFor(() => expect(toasts()).toContain("the folder is gone"));
    expect(uiStore.getState().dialog).not.toBeNull();
  });
});

describe("FolderNameDialog", () => {
  it("keeps Create disabled for blanks and sends the name trimmed, opening the parent's ancestry", async () => {
    answers.folder_create = () => folder("new", "Tide pools", "coast");
    open({ type: "folder-name", mode: "create", parentId: "coast" });
    expect(dialogText()).toContain("Inside Trips / Coast");
    const field = screen.getByRole("textbox", { name: "Folder name" });
    const createButton = screen.getByRole("button", { name: "Create" }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: "   " } });
    expect(createButton.disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  Tide pools " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(sent("folder_create")).toEqual([{ input: { name: "Tide pools", parent_id: "coast" } }]);
    expect(Object.keys(uiStore.getState().openFolders).sort()).toEqual(["coast", "new", "trips"]);
    expect(toasts()).toContain("Created “Tide pools”.");
  });

  it("shows the program's refusal inline and keeps the typed value", async () => {
    answers.folder_rename = refuse("there is already a folder called “Coast” here");
    open({ type: "folder-name", mode: "rename", folderId: "deep", name: "Deep" });
    const field = screen.getByRole("textbox", { name: "Folder name" }) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "Coast" } });
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("there is already a folder called “Coast” here"));
    expect(field.value).toBe("Coast");
    expect(uiStore.getState().dialog).not.toBeNull();
  });
});

describe("MoveToFolderDialog", () => {
  it("marks a context's own folder current and refuses it", () => {
    open({ type: "move-to-folder", subject: { kind: "context", id: "a", label: "Context a" } });
    const place = (id: string) => document.querySelector<HTMLButtonElement>(`[data-place="${id}"]`)!;
    expect([...document.querySelectorAll("[data-place]")].map((b) => b.getAttribute("data-place"))).toEqual([
      "top",
      "trips",
      "coast",
      "deep",
      "empty",
    ]);
    expect(place("trips").disabled).toBe(true);
    expect(place("trips").textContent).toContain("current");
    expect(place("coast").disabled).toBe(false);
  });

  it("refuses a folder's own subfolders and itself", () => {
    open({ type: "move-to-folder", subject: { kind: "folder", id: "coast", label: "Coast" } });
    const place = (id: string) => document.querySelector<HTMLButtonElement>(`[data-place="${id}"]`)!;
    expect(screen.getByRole("dialog", { name: "Move folder" })).toBeTruthy();
    for (const id of ["coast", "deep"])
      expect(place(id).title).toBe("A folder cannot go inside itself or one of its own folders");
    expect(place("trips").textContent).toContain("current");
    expect(place("top").disabled).toBe(false);
  });
});
