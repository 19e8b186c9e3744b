import { describe, expect, it } from "vitest";
import type { ContextSummary, Folder } from "../../frame/store/dataStore";
import { resizerKeyWidth, shownListWidth } from "./ContextListFrame";
import { contextListModel, contextPreview, emptyFolderText, rowHolding, treeRows } from "./treeModel";

const folder = (id: string, name: string, parent_id: string | null = null) =>
  ({ id, name, parent_id, created_at: 1, updated_at: 1 }) as Folder;
const context = (id: string, folder_id: string | null, finished: string | null = null, extra = {}) =>
  ({ id, title: id, folder_id, finished, last_active_at: 1, ...extra }) as ContextSummary;

describe("contextListModel", () => {
  const model = contextListModel(
    [folder("f", "Field notes"), folder("g", "Gone parent", "archived")],
    [
      context("open-top", null),
      context("done-top", null, "completed"),
      context("in-f", "f"),
      context("done-in-f", "f", "abandoned"),
      context("in-archived", "archived"),
    ],
  );

  it("lists finished contexts only in Finished, in the store's order", () => {
    expect(model.finished.map((c) => c.id)).toEqual(["done-top", "done-in-f"]);
    expect(model.topLevel.map((c) => c.id)).toEqual(["open-top", "in-archived"]);
  });

  it("keeps a folder under an archived parent as a root", () => {
    expect(model.roots.map((n) => n.folder.id)).toEqual(["f", "g"]);
  });

  it("says how many finished contexts an otherwise empty folder holds", () => {
    const twoDone = contextListModel([folder("f", "F")], [context("a", "f", "completed"), context("b", "f", "abandoned")]);
    expect(emptyFolderText(twoDone.roots[0])).toBe("2 finished · under Finished");
    expect(emptyFolderText(contextListModel([folder("f", "F")], []).roots[0])).toBe("Empty");
  });

  it("previews the first plan or note that is not empty", () => {
    expect(contextPreview(context("x", null, null, { next_action: " ", current_state: "Waiting on quotes" }))).toBe(
      "Waiting on quotes",
    );
    expect(contextPreview(context("x", null, null, { last_note: "\n  first line\nsecond" }))).toBe("first line");
    expect(contextPreview(context("x", null))).toBe("");
  });
});

describe("the list's width", () => {
  it.each([
    ["ArrowLeft", 272, 256],
    ["ArrowRight", 272, 288],
    ["Home", 300, 220],
    ["End", 300, 420],
    ["Enter", 300, 272],
    ["a", 300, null],
  ])("%s from %i asks for %s", (key, shown, width) => {
    expect(resizerKeyWidth(key, shown)).toBe(width);
  });

  it("gives way to the dock down to 220 pixels and no further", () => {
    expect(shownListWidth(300, 1200, 0, 360)).toBe(300);
    expect(shownListWidth(300, 700, 0, 360)).toBe(264);
    expect(shownListWidth(300, 500, 0, 360)).toBe(220);
  });
});

describe("treeRows and rowHolding", () => {
  const folders = [folder("f", "Field notes"), folder("sub", "Sub", "f"), folder("h", "Harbour")];
  const model = contextListModel(folders, [
    context("top-1", null),
    context("deep", "sub"),
    context("in-h", "h"),
    context("done", null, "completed"),
    context("top-2", null),
  ]);
  const closed = treeRows(model, folders.length, () => false);
  const open = treeRows(model, folders.length, (id) => id !== "h");
  const rows = open;

  it("lists the folder label, the root folders, the top-level label and the top-level contexts, in order", () => {
    expect(closed.map((r) => r.key)).toEqual([
      "label:folders",
      "folder:f",
      "folder:h",
      "label:top",
      "context:top-1",
      "context:top-2",
    ]);
    expect(closed[0]).toMatchObject({ count: 3 });
  });

  it("follows an open folder with its subfolders, then its unfinished contexts, and an empty one with its note", () => {
    const emptySub = contextListModel(folders, [context("in-f", "f"), context("done-in-sub", "sub", "completed")]);
    expect(treeRows(emptySub, folders.length, () => true).map((r) => r.key)).toEqual([
      "label:folders",
      "folder:f",
      "folder:sub",
      "empty:sub",
      "context:in-f",
      "folder:h",
      "empty:h",
    ]);
    expect(open.map((r) => r.key)).toEqual([
      "label:folders",
      "folder:f",
      "folder:sub",
      "context:deep",
      "folder:h",
      "label:top",
      "context:top-1",
      "context:top-2",
    ]);
    expect(open[3]).toMatchObject({ depth: 2, folder: { id: "sub" } });
    expect(open[6]).toMatchObject({ depth: 0, folder: null });
  });

  it("has no labels without folders", () => {
    const loose = contextListModel([], [context("a", null), context("b", null)]);
    expect(treeRows(loose, 0, () => true).map((r) => r.key)).toEqual(["context:a", "context:b"]);
  });

  it.each([
    { subject: { kind: "context", id: "deep" }, row: 3 },
    { subject: { kind: "folder", id: "sub" }, row: 2 },
    { subject: { kind: "folder", id: "h" }, row: 4 },
    // In a closed folder, a finished context, a folder id that is no context: not drawn here.
    { subject: { kind: "context", id: "in-h" }, row: null },
    { subject: { kind: "context", id: "top-2" }, row: 7 },
    { subject: { kind: "context", id: "done" }, row: null },
    { subject: { kind: "context", id: "f" }, row: null },
    { subject: null, row: null },
  ])("finds $subject in row $row", ({ subject, row }) => {
    expect(rowHolding(rows, subject)).toBe(row);
  });
});
