// The Inbox's tasks as a tree: steps, titles, sections, progress, the click rules of the
// selection and "with subtasks". Used by the Archive's task section as well.

import { splitMarkPrefix } from "../../frame/ui/marks";

/** A task as `capture_list` and `archive_list` give it: the stored capture plus what the lists add. */
export interface TaskView {
  capture: {
    id: string;
    text?: string | null;
    raw_text?: string | null;
    edited_text?: string | null;
    use_original?: boolean | null;
    audio_sha256?: string | null;
    audio_mime?: string | null;
    audio_ms?: number | null;
    parent_id?: string | null;
    position?: number | null;
    priority?: boolean | null;
    done_at?: number | null;
    in_progress?: boolean | null;
    triaged_at?: number | null;
    created_at: number;
    [field: string]: unknown;
  };
  parent_text?: string | null;
  during_context_title?: string | null;
  [field: string]: unknown;
}

export interface TaskNode<V extends TaskView = TaskView> {
  view: V;
  id: string;
  parent: TaskNode<V> | null;
  children: TaskNode<V>[];
}

export interface TaskTree<V extends TaskView = TaskView> {
  roots: TaskNode<V>[];
  byId: Map<string, TaskNode<V>>;
}

export type TaskStep = "not_started" | "in_progress" | "done";

/** Walks stop here, so that a damaged list cannot hang the page. */
const kMaxDepth = 64;
const kMaxLabel = 100;

export function buildTaskTree<V extends TaskView>(views: readonly V[]): TaskTree<V> {
  const byId = new Map<string, TaskNode<V>>();
  for (const view of views) byId.set(view.capture.id, { view, id: view.capture.id, parent: null, children: [] });
  // A stable sort: equal positions keep the order the program sent.
  const ordered = [...views].sort((a, b) => (a.capture.position ?? 0) - (b.capture.position ?? 0));
  const roots: TaskNode<V>[] = [];
  for (const view of ordered) {
    const node = byId.get(view.capture.id)!;
    const parentId = view.capture.parent_id;
    const parent = parentId && parentId !== node.id ? byId.get(parentId) : undefined;
    if (parent && !isBeneath(parent, node)) {
      node.parent = parent;
      parent.children.push(node);
    } else roots.push(node);
  }
  return { roots, byId };
}

/** Whether `node` is `ancestor` or lies beneath it: a stored loop must not hide its tasks. */
function isBeneath<V extends TaskView>(node: TaskNode<V>, ancestor: TaskNode<V>): boolean {
  let at: TaskNode<V> | null = node;
  for (let i = 0; at && i <= kMaxDepth; i++, at = at.parent) if (at === ancestor) return true;
  return false;
}

const kNextStep: Record<TaskStep, TaskStep> = { not_started: "in_progress", in_progress: "done", done: "not_started" };

export function nextStep(step: TaskStep): TaskStep {
  return kNextStep[step];
}

export function taskStep(view: TaskView): TaskStep {
  if (view.capture.done_at != null) return "done";
  return view.capture.in_progress ? "in_progress" : "not_started";
}

/**
 * A task's words as shown: without the mark prefix its capture keeps for filing ("[] " for an
 * action), which says nothing the step box beside it does not. A prefix with nothing after it stays.
 */
export function taskWords(text: string | null | undefined): string {
  const stored = text ?? "";
  const words = splitMarkPrefix(stored).text;
  return words.trim() === "" ? stored : words;
}

/** The first line of a task's words, trimmed and cut to 100 characters; "Voice note" when empty. */
export function textLabel(text: string | null | undefined): string {
  const line = taskWords(text).split("\n")[0].trim();
  return line === "" ? "Voice note" : line.slice(0, kMaxLabel);
}

export function taskLabel(view: TaskView): string {
  return textLabel(view.capture.text);
}

/** The node and everything beneath it, in walk order. */
export function walkTask<V extends TaskView>(node: TaskNode<V>, visit: (node: TaskNode<V>, depth: number) => void, depth = 0): void {
  visit(node, depth);
  if (depth >= kMaxDepth) return;
  for (const child of node.children) walkTask(child, visit, depth + 1);
}

export interface TaskSelection {
  ids: string[];
  focus: string | null;
  anchor: string | null;
}

export const kNoSelection: TaskSelection = { ids: [], focus: null, anchor: null };

const single = (id: string): TaskSelection => ({ ids: [id], focus: id, anchor: id });

/** A click on a row: a range with Shift, a toggle with Ctrl or Cmd, else that task alone. */
export function updateSelection(
  selection: TaskSelection,
  rows: readonly string[],
  clicked: string,
  how: { toggle: boolean; range: boolean },
): TaskSelection {
  if (how.range) {
    const from = selection.anchor ?? selection.focus ?? clicked;
    const start = rows.indexOf(from);
    const end = rows.indexOf(clicked);
    if (start < 0 || end < 0) return single(clicked);
    const ids = rows.slice(Math.min(start, end), Math.max(start, end) + 1);
    return { ids, focus: clicked, anchor: from };
  }
  if (!how.toggle) return single(clicked);
  if (!selection.ids.includes(clicked)) return { ids: [...selection.ids, clicked], focus: clicked, anchor: clicked };
  if (selection.ids.length === 1) return selection;
  const ids = selection.ids.filter((id) => id !== clicked);
  const focus = selection.focus === clicked || selection.focus === null ? ids[ids.length - 1] : selection.focus;
  return { ids, focus, anchor: focus };
}

/** The selected tasks with no selected task above them, each followed by every task beneath it. */
export function selectedWithSubtasks<V extends TaskView>(tree: TaskTree<V>, ids: readonly string[]): TaskNode<V>[] {
  const chosen = new Set(ids);
  const out: TaskNode<V>[] = [];
  const walk = (node: TaskNode<V>, depth: number, taken: boolean) => {
    const take = taken || chosen.has(node.id);
    if (take) out.push(node);
    if (depth >= kMaxDepth) return;
    for (const child of node.children) walk(child, depth + 1, take);
  };
  for (const root of tree.roots) walk(root, 0, false);
  return out;
}

/** Every node of the tree in walk order. */
export function walkTree<V extends TaskView>(tree: TaskTree<V>): TaskNode<V>[] {
  const out: TaskNode<V>[] = [];
  for (const root of tree.roots) walkTask(root, (node) => out.push(node));
  return out;
}

/** The parent, its parent and so on, nearest first. */
export function ancestors<V extends TaskView>(node: TaskNode<V>): TaskNode<V>[] {
  const out: TaskNode<V>[] = [];
  for (let at = node.parent; at && out.length < kMaxDepth && !out.includes(at); at = at.parent) out.push(at);
  return out;
}

/** The selected tasks in walk order that have no selected task above them. */
export function topSelected<V extends TaskView>(tree: TaskTree<V>, ids: readonly string[]): TaskNode<V>[] {
  const chosen = new Set(ids);
  const out: TaskNode<V>[] = [];
  const walk = (node: TaskNode<V>, depth: number) => {
    if (chosen.has(node.id)) {
      out.push(node);
      return;
    }
    if (depth >= kMaxDepth) return;
    for (const child of node.children) walk(child, depth + 1);
  };
  for (const root of tree.roots) walk(root, 0);
  return out;
}

export type TaskSection = "tasks" | "done";

/** "tasks" while the task or anything beneath it is not done, else "done". */
export function taskSection(node: TaskNode): TaskSection {
  let open = false;
  walkTask(node, (at) => {
    if (!open && at.view.capture.done_at == null) open = true;
  });
  return open ? "tasks" : "done";
}

export interface SubtaskProgress {
  done: number;
  total: number;
  inProgress: number;
}

/** Over every task beneath the node, at any depth. */
export function subtaskProgress(node: TaskNode): SubtaskProgress {
  const progress = { done: 0, total: 0, inProgress: 0 };
  walkTask(node, (at) => {
    if (at === node) return;
    progress.total++;
    const step = taskStep(at.view);
    if (step === "done") progress.done++;
    else if (step === "in_progress") progress.inProgress++;
  });
  return progress;
}

export interface InboxRow<V extends TaskView = TaskView> {
  node: TaskNode<V>;
  id: string;
  depth: number;
  section: TaskSection;
}

export interface InboxRows<V extends TaskView = TaskView> {
  /** Every row shown, the section "tasks" first. */
  rows: InboxRow<V>[];
  tasks: InboxRow<V>[];
  done: InboxRow<V>[];
  /** The top-level tasks of each section, in order. */
  roots: Record<TaskSection, TaskNode<V>[]>;
}

/** The rows of both sections; what lies beneath a collapsed task is not a row. */
export function inboxRows<V extends TaskView>(tree: TaskTree<V>, collapsed: ReadonlySet<string>): InboxRows<V> {
  const roots: Record<TaskSection, TaskNode<V>[]> = { tasks: [], done: [] };
  for (const root of tree.roots) roots[taskSection(root)].push(root);
  const rowsOf = (section: TaskSection) => {
    const out: InboxRow<V>[] = [];
    const add = (node: TaskNode<V>, depth: number) => {
      out.push({ node, id: node.id, depth, section });
      if (collapsed.has(node.id) || depth >= kMaxDepth) return;
      for (const child of node.children) add(child, depth + 1);
    };
    for (const root of roots[section]) add(root, 0);
    return out;
  };
  const tasks = rowsOf("tasks");
  const done = rowsOf("done");
  return { rows: [...tasks, ...done], tasks, done, roots };
}
