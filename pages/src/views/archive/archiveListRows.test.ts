import { describe, expect, it } from "vitest";
import type { ContextSummary, Folder } from "../../frame/store/dataStore";
import { archivedTree } from "./archiveModel";
import { archiveContextRows } from "./archiveListRows";

const folder = (id: string, parent_id: string | null, archived_at: number) =>
  ({ id, name: id, parent_id, archived_at, created_at: 1, updated_at: 1 }) as Folder;
const context = (id: string, folder_id: string | null) => ({ id, title: id, folder_id, last_active_at: 1 }) as ContextSummary;

const tree = archivedTree({
  folders: [folder("trips", null, 30), folder("coast", "trips", 30), folder("empty", null, 10)],
  contexts: [context("ferry", "trips"), context("tide", "coast"), context("loose", null)],
  captures: [],
});
const loose = tree.loose.map((c) => ({ context: c, place: "From Work" }));

const drawn = (open: Record<string, true>) =>
  archiveContextRows(tree.roots, loose, open).map((row) =>
    row.kind === "folder" ? `${row.depth} folder ${row.node.folder.id}` : `${row.depth} context ${row.context.id} ${row.place}`.trim(),
  );

describe("the Archive's context rows", () => {
  it.each([
    ["every folder closed", {}, ["0 folder trips", "0 folder empty", "0 context loose From Work"]],
    ["a folder open shows its subfolders before its contexts", { trips: true }, ["0 folder trips", "1 folder coast", "1 context ferry", "0 folder empty", "0 context loose From Work"]],
    [
      "an open subfolder goes one level deeper",
      { trips: true, coast: true },
      ["0 folder trips", "1 folder coast", "2 context tide", "1 context ferry", "0 folder empty", "0 context loose From Work"],
    ],
    ["a subfolder open inside a closed folder stays hidden", { coast: true }, ["0 folder trips", "0 folder empty", "0 context loose From Work"]],
  ] as const)("%s", (_, open, rows) => {
    expect(drawn(open as Record<string, true>)).toEqual(rows);
  });

  it("keys every row once", () => {
    const rows = archiveContextRows(tree.roots, loose, { trips: true, coast: true, empty: true });
    expect(new Set(rows.map((r) => r.key)).size).toBe(rows.length);
  });
});
