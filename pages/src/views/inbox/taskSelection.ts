// How the Inbox's selection follows the keyboard, a reload and tasks that leave the list.
import { ancestors, kNoSelection, type TaskSelection, type TaskTree } from "./taskModel";

const single = (id: string): TaskSelection => ({ ids: [id], focus: id, anchor: id });

function range(rows: readonly string[], from: string, to: string): string[] {
  const a = rows.indexOf(from);
  const b = rows.indexOf(to);
  if (a < 0 || b < 0) return [to];
  return rows.slice(Math.min(a, b), Math.max(a, b) + 1);
}

/** One row down (+1) or up (-1); with `extend` the range from the anchor to the new focus. */
export function stepSelection(selection: TaskSelection, rows: readonly string[], delta: 1 | -1, extend: boolean): TaskSelection {
  if (rows.length === 0) return selection;
  const at = selection.focus === null ? -1 : rows.indexOf(selection.focus);
  const next = at < 0 ? rows[0] : rows[Math.max(0, Math.min(rows.length - 1, at + delta))];
  if (!extend) return single(next);
  const anchor = selection.anchor !== null && rows.includes(selection.anchor) ? selection.anchor : next;
  return { ids: range(rows, anchor, next), focus: next, anchor };
}

export function selectAll(selection: TaskSelection, rows: readonly string[]): TaskSelection {
  if (rows.length === 0) return selection;
  const focus = selection.focus !== null && rows.includes(selection.focus) ? selection.focus : rows[0];
  return { ids: [...rows], focus, anchor: rows[0] };
}

/** With several selected, the focus alone. */
export function keepFocus(selection: TaskSelection): TaskSelection {
  if (selection.ids.length <= 1 || selection.focus === null) return selection;
  return single(selection.focus);
}

/** The selection after a reload: what is no longer a row leaves it; an unchanged one is returned as it was. */
export function reconcileSelection(selection: TaskSelection, rows: readonly string[], tree: TaskTree): TaskSelection {
  const shown = new Set(rows);
  const isRow = (id: string | null) => id !== null && shown.has(id);
  const ids = selection.ids.filter((id) => shown.has(id));
  const focusStays = selection.focus === null || isRow(selection.focus);
  const anchorStays = selection.anchor === null || isRow(selection.anchor);
  if (ids.length === selection.ids.length && focusStays && anchorStays) return selection;
  let focus: string | null = selection.focus;
  if (!isRow(focus)) {
    const hidden = focus === null ? undefined : tree.byId.get(focus);
    const shownAncestor = hidden ? ancestors(hidden).find((a) => shown.has(a.id)) : undefined;
    focus = ids[0] ?? shownAncestor?.id ?? rows[0] ?? null;
  }
  if (focus === null) return kNoSelection;
  const anchor = isRow(selection.anchor) ? selection.anchor : focus;
  return { ids: ids.length > 0 ? ids : [focus], focus, anchor };
}

/** The selection once `going` has left the list: around the focus, or on the row nearest to it that stays. */
export function moveSelectionAway(selection: TaskSelection, rows: readonly string[], going: ReadonlySet<string>): TaskSelection {
  const { focus } = selection;
  if (focus === null) return kNoSelection;
  if (!going.has(focus)) {
    const ids = selection.ids.filter((id) => !going.has(id));
    const anchor = selection.anchor !== null && !going.has(selection.anchor) ? selection.anchor : focus;
    return { ids: ids.length > 0 ? ids : [focus], focus, anchor };
  }
  const at = rows.indexOf(focus);
  const after = at < 0 ? undefined : rows.slice(at + 1).find((id) => !going.has(id));
  const before = at < 0 ? undefined : rows.slice(0, at).reverse().find((id) => !going.has(id));
  const next = after ?? before;
  return next === undefined ? kNoSelection : single(next);
}
