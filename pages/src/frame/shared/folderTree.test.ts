import { describe, expect, it } from "vitest";
import type { FolderLike } from "./folderRules";
import { folderHeight, folderLevel, folderPath } from "./folderRules";
import {
  buildFolderTree,
  canAddSubfolder,
  countContexts,
  countSubfolders,
  findFolderNode,
  visibleFolderRows,
} from "./folderTree";

const folders: FolderLike[] = [
  { id: "work", name: "Work" },
  { id: "clients", parent_id: "work", name: "Clients" },
  { id: "fernwood", parent_id: "clients", name: "Fernwood" },
  { id: "home", name: "Home" },
  { id: "under-archived", parent_id: "archived", name: "Leftover" },
];
const contexts = [
  { id: "c1", folder_id: "fernwood", finished: null },
  { id: "c2", folder_id: "work", finished: "completed" },
  { id: "c3", folder_id: null, finished: null },
  { id: "c4", folder_id: "archived", finished: null },
  { id: "c5", folder_id: "clients", finished: null },
];

describe("buildFolderTree", () => {
  const tree = buildFolderTree(folders, contexts);

  it("makes roots of top-level folders and of folders whose parent is not listed", () => {
    expect(tree.roots.map((n) => n.folder.id)).toEqual(["work", "home", "under-archived"]);
    const work = tree.roots[0];
    expect(work.children.map((n) => n.folder.id)).toEqual(["clients"]);
    expect(work.children[0].children[0].depth).toBe(2);
  });

  it("files contexts into listed folders and leaves the rest loose", () => {
    expect(tree.loose.map((c) => c.id)).toEqual(["c3", "c4"]);
    expect(findFolderNode(tree.roots, "fernwood")?.contexts.map((c) => c.id)).toEqual(["c1"]);
    expect(findFolderNode(tree.roots, "nope")).toBeUndefined();
  });

  it("counts contexts and subfolders beneath a node", () => {
    const work = tree.roots[0];
    expect(countContexts(work)).toBe(3);
    expect(countContexts(work, (c) => !c.finished)).toBe(2);
    expect(countSubfolders(work)).toBe(2);
    expect(countSubfolders(tree.roots[1])).toBe(0);
  });

  it("lists the rows of open folders only, in pre-order", () => {
    const open = new Set(["work"]);
    expect(visibleFolderRows(tree.roots, (f) => open.has(f.id)).map((n) => n.folder.id)).toEqual([
      "work",
      "clients",
      "home",
      "under-archived",
    ]);
    expect(visibleFolderRows(tree.roots, () => true).map((n) => n.depth)).toEqual([0, 1, 2, 0, 0]);
  });

  it("allows subfolders down to the third level", () => {
    expect([null, "work", "clients", "fernwood"].map((id) => canAddSubfolder(folders, id))).toEqual([
      true,
      true,
      true,
      false,
    ]);
  });
});

describe("a stored loop of folders", () => {
  // Seventeen folders each naming the next as parent, the last naming the first.
  const ring: FolderLike[] = Array.from({ length: 17 }, (_, i) => ({
    id: `f${i}`,
    parent_id: `f${(i + 1) % 17}`,
    name: `F${i}`,
  }));

  it("is walked at most 16 levels deep", () => {
    expect(folderPath(ring, "f0").split(" / ")).toHaveLength(16);
    expect(folderLevel(ring, "f0")).toBe(16);
    expect(folderHeight(ring, "f0")).toBe(17);
  });

  it("shows no root and counts without end", () => {
    const tree = buildFolderTree(ring, [{ id: "c", folder_id: "f3" }]);
    expect(tree.roots).toEqual([]);
    expect(tree.loose).toEqual([]);
    const selfParent = buildFolderTree([{ id: "x", parent_id: "x", name: "X" }], []);
    expect(selfParent.roots.map((n) => n.folder.id)).toEqual(["x"]);
  });

  it("bounds a deep chain's depth and counts", () => {
    const chain: FolderLike[] = Array.from({ length: 30 }, (_, i) => ({
      id: `d${i}`,
      parent_id: i === 0 ? null : `d${i - 1}`,
      name: `D${i}`,
    }));
    const tree = buildFolderTree(chain, []);
    expect(countSubfolders(tree.roots[0])).toBe(16);
    expect(visibleFolderRows(tree.roots, () => true)).toHaveLength(17);
  });
});
