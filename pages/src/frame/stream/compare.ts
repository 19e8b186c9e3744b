import type { Entry, LinkView } from "./types";

export function entryCursor(e: Pick<Entry, "id" | "created_at">): string {
  return e.created_at + ":" + e.id;
}

export function comparePosition(
  a: Pick<Entry, "id" | "created_at">,
  b: Pick<Entry, "id" | "created_at">,
): number {
  if (a.created_at !== b.created_at) return a.created_at < b.created_at ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

export function highlightSignature(e: Entry): string {
  return (e.highlights ?? [])
    .map((h) => `${h.id}:${h.start}:${h.end}:${h.color}:${h.resolved ? 1 : 0}`)
    .join(",");
}

export function notebookSignature(e: Entry): string {
  return JSON.stringify((e.explorations ?? []).map((n) => [n.id, n.notes, n.title]));
}

export function sameEntryView(a: Entry, b: Entry): boolean {
  return (
    a.rev === b.rev &&
    a.updated_at === b.updated_at &&
    a.parent_id === b.parent_id &&
    a.kind === b.kind &&
    a.state === b.state &&
    a.in_progress === b.in_progress &&
    a.considered === b.considered &&
    a.moved_to === b.moved_to &&
    highlightSignature(a) === highlightSignature(b) &&
    notebookSignature(a) === notebookSignature(b)
  );
}

export function sameLinkView(a: LinkView, b: LinkView): boolean {
  return (
    a.link.id === b.link.id &&
    a.link.note === b.link.note &&
    a.from.label === b.from.label &&
    a.to.label === b.to.label
  );
}

// Old order first, new keys appended; an unchanged item keeps its old object.
// Gives the old list itself when nothing changed.
export function mergeKeepingSame<T>(
  oldList: T[],
  newList: T[],
  key: (item: T) => string,
  same: (a: T, b: T) => boolean,
): T[] {
  const out = oldList.slice();
  const at = new Map<string, number>();
  out.forEach((item, i) => at.set(key(item), i));
  let changed = false;
  for (const item of newList) {
    const k = key(item);
    const i = at.get(k);
    if (i === undefined) {
      at.set(k, out.length);
      out.push(item);
      changed = true;
    } else if (out[i] !== item && !same(out[i], item)) {
      out[i] = item;
      changed = true;
    }
  }
  return changed ? out : oldList;
}

export function sameItems<T>(a: T[], b: T[]): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}
