// The Inbox's tasks as a tree: steps, titles, the selection rules and "with subtasks".
// Used by the Archive's task section as well.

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

export function taskStep(view: TaskView): TaskStep {
  if (view.capture.done_at != null) return "done";
  return view.capture.in_progress ? "in_progress" : "not_started";
}

/** The first line of a text, trimmed and cut to 100 characters; "Voice note" when empty. */
export function textLabel(text: string | null | undefined): string {
  const line = (text ?? "").split("\n")[0].trim();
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
