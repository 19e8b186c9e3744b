import { describe, expect, it } from "vitest";
import { checkDrop, folderAncestry, folderPath, type FolderLike } from "./folderRules";

const folders: FolderLike[] = [
  { id: "work", name: "Work" },
  { id: "clients", parent_id: "work", name: "Clients" },
  { id: "larkspur", parent_id: "clients", name: "Larkspur" },
  { id: "home", name: "Home" },
  { id: "garden", parent_id: "home", name: "garden" },
  { id: "misc", name: "Misc" },
  { id: "misc-sub", parent_id: "misc", name: "Sub" },
  { id: "orphan", parent_id: "archived-folder", name: "Orphan" },
];
const contexts = [
  { id: "c-home", folder_id: "home" },
  { id: "c-loose", folder_id: null },
];

describe("checkDrop", () => {
  const context = (id: string) => ({ kind: "context" as const, id, label: id });
  const folder = (id: string) => ({ kind: "folder" as const, id, label: id });

  it.each([
    ["a context into its own folder", context("c-home"), "home", "It is already here"],
    ["a loose context to the top level", context("c-loose"), null, "It is already here"],
    ["anything into an unlisted folder", context("c-home"), "gone", "That folder is not available"],
    ["an unlisted folder", folder("gone"), "home", "That folder is no longer there"],
    ["a folder where it is", folder("clients"), "work", "It is already here"],
    ["a folder into itself", folder("work"), "work", "A folder cannot go inside itself or one of its own folders"],
    ["a folder into its subfolder", folder("work"), "larkspur", "A folder cannot go inside itself or one of its own folders"],
    ["a folder with a level below onto a level-2 folder", folder("misc"), "clients", "Folders can be nested 3 levels deep"],
    ["a subfolder to the top level", folder("garden"), null, null],
  ])("%s", (_, subject, target, reason) => {
    const verdict = checkDrop(subject, target, folders, contexts);
    expect(verdict).toEqual(reason === null ? { ok: true } : { ok: false, reason });
  });

  it("refuses a name that is already taken at the target, ignoring case and blanks", () => {
    const withTwin = [...folders, { id: "twin", parent_id: "work", name: " GARDEN " }];
    expect(checkDrop(folder("garden"), "work", withTwin, contexts)).toEqual({
      ok: false,
      reason: "A folder with this name is already there",
    });
    expect(checkDrop(context("c-loose"), "larkspur", folders, contexts)).toEqual({ ok: true });
  });
});

describe("folder paths", () => {
  it("walks up through the listed folders", () => {
    expect(folderAncestry(folders, "larkspur")).toEqual(["work", "clients", "larkspur"]);
    expect(folderPath(folders, "larkspur")).toBe("Work / Clients / Larkspur");
    expect(folderPath(folders, "orphan")).toBe("Orphan");
    expect(folderPath(folders, "nope")).toBe("");
  });

  it("stops on a parent cycle", () => {
    const looped: FolderLike[] = [
      { id: "a", parent_id: "b", name: "A" },
      { id: "b", parent_id: "a", name: "B" },
    ];
    expect(folderAncestry(looped, "a")).toHaveLength(16);
    expect(checkDrop({ kind: "folder", id: "a", label: "A" }, null, looped, []).ok).toBe(false);
  });
});
