// What the Archive view shows, worked out from the listing, a search answer and the live folders.
import { folderPath } from "../../frame/shared/folderRules";
import { buildFolderTree, countContexts, type FolderTree, type FolderTreeNode } from "../../frame/shared/folderTree";
import { plural } from "../../frame/shared/format";
import type { ContextSummary, Folder } from "../../frame/store/dataStore";
import { buildTaskTree, selectedWithSubtasks, taskLabel, textLabel, walkTask, type TaskNode, type TaskTree, type TaskView } from "../inbox";

export interface ArchiveListing {
  folders: Folder[];
  contexts: ContextSummary[];
  captures: TaskView[];
}

export type ArchiveNode = FolderTreeNode<Folder, ContextSummary>;

export interface ArchivedTree extends FolderTree<Folder, ContextSummary> {
  byId: Map<string, ArchiveNode>;
}

const kMaxPlaceNames = 8;

/** The archived folders newest archived first (equal times keep the listing's order) with their contexts. */
export function archivedTree(listing: ArchiveListing): ArchivedTree {
  const folders = [...listing.folders].sort((a, b) => (b.archived_at ?? 0) - (a.archived_at ?? 0));
  const tree = buildFolderTree(folders, listing.contexts);
  const byId = new Map<string, ArchiveNode>();
  const index = (node: ArchiveNode) => {
    byId.set(node.folder.id, node);
    node.children.forEach(index);
  };
  tree.roots.forEach(index);
  return { ...tree, byId };
}

export function isEmptyArchive(listing: ArchiveListing): boolean {
  return listing.contexts.length + listing.folders.length + listing.captures.length === 0;
}

/** "3 contexts · 1 archived folder · 2 Inbox tasks", the folders only when there are any. */
export function archiveCounts(listing: ArchiveListing): string {
  const parts = [plural(listing.contexts.length, "context")];
  if (listing.folders.length > 0) parts.push(plural(listing.folders.length, "archived folder"));
  parts.push(plural(listing.captures.length, "Inbox task"));
  return parts.join(" · ");
}

/** Where a found context sits among the archived folders: "In Trips / Coast"; empty outside them. */
export function archivePlace(context: ContextSummary, byId: ReadonlyMap<string, ArchiveNode>): string {
  const names: string[] = [];
  let at = context.folder_id ? byId.get(String(context.folder_id)) : undefined;
  while (at && names.length < kMaxPlaceNames) {
    names.unshift(at.folder.name);
    const parent = at.folder.parent_id;
    at = parent ? byId.get(parent) : undefined;
  }
  return names.length > 0 ? `In ${names.join(" / ")}` : "";
}

/** Where a loose archived context came from among the live folders: "From Work / Plans". */
export function fromPlace(context: ContextSummary, liveFolders: readonly Folder[]): string {
  const path = context.folder_id ? folderPath(liveFolders, String(context.folder_id)) : "";
  return path ? `From ${path}` : "";
}

export interface SearchHit {
  context_id?: string | null;
  id?: string;
  snippet?: string;
}

export interface SearchAnswer {
  contexts?: SearchHit[];
  entries?: SearchHit[];
  captures?: SearchHit[];
  references?: SearchHit[];
  checkpoints?: SearchHit[];
  notes?: SearchHit[];
}

export const kNoMatches: SearchAnswer = { contexts: [], entries: [], captures: [], references: [], checkpoints: [], notes: [] };

export interface SearchResults {
  contexts: { context: ContextSummary; snippet: string }[];
  folders: ArchiveNode[];
  tasks: Map<string, string>;
  /** The "Contexts" count: found contexts, or when none the contexts inside the found folders. */
  contextCount: number;
  nothing: boolean;
}

export function searchResults(listing: ArchiveListing, tree: ArchivedTree, answer: SearchAnswer, query: string): SearchResults {
  const snippets = new Map<string, string>();
  for (const list of [answer.contexts, answer.entries, answer.references, answer.checkpoints])
    for (const hit of list ?? [])
      if (hit.context_id && !snippets.has(hit.context_id)) snippets.set(hit.context_id, hit.snippet ?? "");
  const taskSnippets = new Map<string, string>();
  for (const hit of answer.captures ?? []) if (hit.id && !taskSnippets.has(hit.id)) taskSnippets.set(hit.id, hit.snippet ?? "");

  const contexts = listing.contexts.flatMap((context) =>
    snippets.has(context.id) ? [{ context, snippet: snippets.get(context.id)! }] : [],
  );
  const needle = query.trim().toLowerCase();
  const folders = listing.folders.flatMap((folder) => {
    const node = folder.name.toLowerCase().includes(needle) ? tree.byId.get(folder.id) : undefined;
    return node ? [node] : [];
  });
  const tasks = new Map(listing.captures.flatMap((t) => (taskSnippets.has(t.capture.id) ? [[t.capture.id, taskSnippets.get(t.capture.id)!] as const] : [])));
  const contextCount = contexts.length > 0 ? contexts.length : folders.reduce((n, node) => n + countContexts(node), 0);
  return { contexts, folders, tasks, contextCount, nothing: contexts.length + folders.length + tasks.size === 0 };
}

export interface RestoreOutcome {
  folders?: number;
  contexts?: number;
  at_top_level?: boolean;
  renamed_to?: string | null;
}

export function contextRestoredNotice(title: string, hadFolder: boolean, outcome: RestoreOutcome): string {
  if (outcome.at_top_level) return `Restored “${title}” at the top level, because its folder is not available.`;
  return `Restored “${title}”${hadFolder ? " to its folder" : ""}.`;
}

export function folderRestoredNotice(name: string, outcome: RestoreOutcome): string {
  return (
    `Restored “${name}” with ${plural(outcome.contexts ?? 0, "context")} in ${plural(outcome.folders ?? 0, "folder")}` +
    (outcome.at_top_level ? " at the top level, because its folder is not available" : "") +
    (outcome.renamed_to ? `, as “${outcome.renamed_to}” because that name was taken` : "") +
    "."
  );
}

export interface TaskRow {
  node: TaskNode;
  id: string;
  depth: number;
}

/** The archived tasks as rows: the roots newest archived first, each followed by its subtasks. */
export function archiveTaskRows(tasks: readonly TaskView[]): { rows: TaskRow[]; tree: ReturnType<typeof buildTaskTree> } {
  const tree = buildTaskTree(tasks);
  const roots = [...tree.roots].sort((a, b) => (b.view.capture.triaged_at ?? 0) - (a.view.capture.triaged_at ?? 0));
  const rows: TaskRow[] = [];
  for (const root of roots) walkTask(root, (node, depth) => rows.push({ node, id: node.id, depth }));
  return { rows, tree };
}

/** What a task row says of where it came from, when it stands alone but sat beneath another task. */
export function taskOrigin(view: TaskView): string {
  if (!view.capture.parent_id || view.parent_text == null) return "";
  return `from “${textLabel(view.parent_text)}”`;
}

/** What the delete dialog names: one task by its label, several by how many go with their subtasks. */
export function deleteTasksLabel(tree: TaskTree, ids: readonly string[]): string {
  const one = ids.length === 1 ? tree.byId.get(ids[0]) : undefined;
  return one ? taskLabel(one.view) : `${plural(selectedWithSubtasks(tree, ids).length, "task")} in all`;
}

export function restoredTasksNotice(restored: number, oneDone: boolean): string {
  if (restored === 1) return oneDone ? "Restored to the Inbox, still marked done." : "Restored to the Inbox.";
  return `Restored ${restored} tasks to the Inbox.`;
}

/** What goes when an archived context or folder is deleted: "“Trips”, 2 folders inside it, 5 contexts". */
export function deletedWhat(kind: "context" | "folder", label: string, contexts: number, folders: number): string {
  const parts = [`“${label}”`];
  if (kind === "folder") {
    if (folders > 1) parts.push(`${plural(folders - 1, "folder")} inside it`);
    if (contexts > 0) parts.push(plural(contexts, "context"));
  }
  return parts.join(", ");
}

export function deletedArchivedNotice(kind: "context" | "folder", label: string, answeredContexts: number): string {
  const more = kind === "folder" && answeredContexts > 0 ? ` and ${plural(answeredContexts, "context")}` : "";
  return `Deleted “${label}”${more}. Restore a context from Settings → Recently deleted.`;
}

export function deletedTasksNotice(deleted: number): string {
  return `Deleted ${plural(deleted, "task")}. You can restore ${deleted === 1 ? "it" : "them"} from Settings → Recently deleted.`;
}
