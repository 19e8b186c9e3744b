import { describe, expect, it } from "vitest";
import type { ContextSummary, Folder } from "../../frame/store/dataStore";
import { buildTaskTree, type TaskView } from "../inbox";
import {
  archiveCounts,
  archivedTree,
  archivePlace,
  archiveTaskRows,
  contextRestoredNotice,
  deletedArchivedNotice,
  deletedTasksNotice,
  deleteTasksLabel,
  deletedWhat,
  folderRestoredNotice,
  fromPlace,
  restoredTasksNotice,
  searchResults,
  taskOrigin,
  type ArchiveListing,
} from "./archiveModel";

const folder = (id: string, name: string, parent_id: string | null, archived_at: number | null = null) =>
  ({ id, name, parent_id, archived_at, created_at: 1, updated_at: 1 }) as Folder;
const context = (id: string, folder_id: string | null) =>
  ({ id, title: `Title ${id}`, folder_id, last_active_at: 1, archived_at: 5 }) as ContextSummary;
const task = (id: string, fields: Partial<TaskView["capture"]> = {}, parent_text: string | null = null): TaskView => ({
  capture: { id, text: `Task ${id}`, created_at: 1, ...fields },
  parent_text,
});

const live = [folder("work", "Work", null), folder("plans", "Plans", "work")];
const listing: ArchiveListing = {
  folders: [folder("older", "Older", null, 10), folder("trips", "Trips", null, 30), folder("coast", "Coast", "trips", 30)],
  contexts: [context("in-coast", "coast"), context("from-plans", "plans"), context("loose", null), context("in-older", "older")],
  captures: [],
};

describe("the archived tree", () => {
  const tree = archivedTree(listing);

  it("puts the newest archived folders first and files contexts in archived folders only", () => {
    expect(tree.roots.map((n) => n.folder.id)).toEqual(["trips", "older"]);
    expect(tree.byId.get("coast")!.contexts.map((c) => c.id)).toEqual(["in-coast"]);
    expect(tree.loose.map((c) => c.id)).toEqual(["from-plans", "loose"]);
  });

  it("names a loose context's live folder with From and a found context's archived folders with In", () => {
    expect(fromPlace(context("x", "plans"), live)).toBe("From Work / Plans");
    expect(fromPlace(context("x", null), live)).toBe("");
    expect(fromPlace(context("x", "coast"), live)).toBe("");
    expect(archivePlace(context("x", "coast"), tree.byId)).toBe("In Trips / Coast");
    expect(archivePlace(context("x", "plans"), tree.byId)).toBe("");
  });

  it("counts what is archived, naming folders only when there are any", () => {
    expect(archiveCounts(listing)).toBe("4 contexts · 3 archived folders · 0 Inbox tasks");
    expect(archiveCounts({ folders: [], contexts: [], captures: [task("t")] })).toBe("0 contexts · 1 Inbox task");
  });
});

describe("search results", () => {
  const tree = archivedTree(listing);

  it("lists a folder found by name with a context found by its notes, counting the found contexts", () => {
    const found = searchResults(
      listing,
      tree,
      { contexts: [], entries: [{ context_id: "loose", snippet: "a «tide» table" }, { context_id: "loose", snippet: "later" }] },
      "Coa",
    );
    expect(found.folders.map((n) => n.folder.id)).toEqual(["coast"]);
    expect(found.contexts).toEqual([{ context: listing.contexts[2], snippet: "a «tide» table" }]);
    expect(found.contextCount).toBe(1);
  });

  it("counts the contexts inside found folders when no context was found", () => {
    const found = searchResults(listing, tree, {}, "trips");
    expect(found.contextCount).toBe(1);
    expect(found.nothing).toBe(false);
    expect(searchResults(listing, tree, {}, "nowhere").nothing).toBe(true);
  });
});

describe("notices", () => {
  it.each([
    [true, { at_top_level: true }, "Restored “Plan” at the top level, because its folder is not available."],
    [true, { at_top_level: false }, "Restored “Plan” to its folder."],
    [false, {}, "Restored “Plan”."],
  ])("a context with a folder (%s) restored as %o", (hadFolder, outcome, text) => {
    expect(contextRestoredNotice("Plan", hadFolder, outcome)).toBe(text);
  });

  it("says where a restored folder went and under which name", () => {
    expect(folderRestoredNotice("Trips", { folders: 2, contexts: 3, at_top_level: true })).toBe(
      "Restored “Trips” with 3 contexts in 2 folders at the top level, because its folder is not available.",
    );
    expect(folderRestoredNotice("Trips", { folders: 1, contexts: 1, renamed_to: "Trips (2)" })).toBe(
      "Restored “Trips” with 1 context in 1 folder, as “Trips (2)” because that name was taken.",
    );
  });

  it("names what a delete takes and what it took", () => {
    expect(deletedWhat("folder", "Trips", 5, 3)).toBe("“Trips”, 2 folders inside it, 5 contexts");
    expect(deletedWhat("folder", "Empty", 0, 1)).toBe("“Empty”");
    expect(deletedWhat("context", "Plan", 1, 0)).toBe("“Plan”");
    expect(deletedArchivedNotice("folder", "Trips", 2)).toBe("Deleted “Trips” and 2 contexts. Restore a context from Settings → Recently deleted.");
    expect(deletedArchivedNotice("folder", "Empty", 0)).toBe("Deleted “Empty”. Restore a context from Settings → Recently deleted.");
    expect(deletedTasksNotice(1)).toBe("Deleted 1 task. You can restore it from Settings → Recently deleted.");
    expect(deletedTasksNotice(3)).toBe("Deleted 3 tasks. You can restore them from Settings → Recently deleted.");
  });

  it("reports restored tasks by their number, and a single done one as still done", () => {
    expect(restoredTasksNotice(1, false)).toBe("Restored to the Inbox.");
    expect(restoredTasksNotice(1, true)).toBe("Restored to the Inbox, still marked done.");
    expect(restoredTasksNotice(3, false)).toBe("Restored 3 tasks to the Inbox.");
  });
});

describe("archived task rows", () => {
  it("orders roots newest archived first, each followed by its subtasks", () => {
    const { rows } = archiveTaskRows([
      task("old", { triaged_at: 1 }),
      task("new", { triaged_at: 9 }),
      task("sub", { parent_id: "old", triaged_at: 1 }),
    ]);
    expect(rows.map((r) => [r.id, r.depth])).toEqual([
      ["new", 0],
      ["old", 0],
      ["sub", 1],
    ]);
  });

  it("says which task an archived subtask came from", () => {
    expect(taskOrigin(task("t", { parent_id: "p" }, "  Pack the van \nand more"))).toBe("from “Pack the van”");
    expect(taskOrigin(task("t", { parent_id: "p" }, ""))).toBe("from “Voice note”");
    expect(taskOrigin(task("t", {}, "x"))).toBe("");
  });
});

describe("the delete label of archived tasks", () => {
  const tree = buildTaskTree([task("p", { text: "Paint the shed\nsoon" }), task("k1", { parent_id: "p" }), task("k2", { parent_id: "p" })]);
  it("names one task by its first line, several by all that go", () => {
    expect(deleteTasksLabel(tree, ["p"])).toBe("Paint the shed");
    expect(deleteTasksLabel(tree, ["p", "k1"])).toBe("3 tasks in all");
    expect(deleteTasksLabel(tree, ["k1", "k2"])).toBe("2 tasks in all");
  });
});
