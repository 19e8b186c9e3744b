import { comparePosition, mergeKeepingSame, sameEntryView, sameItems, sameLinkView } from "./compare";
import { buildThreadTree, threadIds } from "./threadTree";
import type { Entry, EntryThreadsReply, LinkView, StreamPageReply, StreamSpot, StreamWindow } from "./types";

export const WINDOW_LIMIT = 300;

export type TrimSide = "newest" | "oldest";

const entryKey = (e: Entry) => e.id;
const linkKey = (l: LinkView) => l.link.id;

type Position = Pick<Entry, "id" | "created_at">;

function inRange(w: StreamWindow, roots: Entry[], p: Position): boolean {
  if (roots.length === 0) return !w.older && !w.newer;
  return (
    (!w.older || comparePosition(p, roots[0]) >= 0) &&
    (!w.newer || comparePosition(p, roots[roots.length - 1]) <= 0)
  );
}

// A link stays while at least one of its thought ends is kept.
function touches(l: LinkView, ids: Set<string>): boolean {
  return (
    (l.link.from_type === "entry" && ids.has(l.link.from_id)) ||
    (l.link.to_type === "entry" && ids.has(l.link.to_id))
  );
}

function withLists(w: StreamWindow, entries: Entry[], links: LinkView[]): StreamWindow {
  const e = sameItems(entries, w.entries) ? w.entries : entries;
  const l = sameItems(links, w.links) ? w.links : links;
  return e === w.entries && l === w.links ? w : { ...w, entries: e, links: l };
}

export function windowHolds(w: StreamWindow, spot: StreamSpot | null | undefined): boolean {
  if (!spot) return true;
  if (spot.atEnd) return !w.newer;
  const { roots } = buildThreadTree(w.entries, w.links);
  if (roots.length === 0) return !w.older && !w.newer;
  const colon = spot.cursor.indexOf(":");
  const pos: Position =
    colon < 0
      ? { created_at: Number(spot.cursor), id: "" }
      : { created_at: Number(spot.cursor.slice(0, colon)), id: spot.cursor.slice(colon + 1) };
  return inRange(w, roots, pos);
}

export function toWindow(reply: StreamPageReply, filtered: boolean): StreamWindow {
  return {
    entries: reply.entries,
    links: reply.links,
    older: reply.older,
    newer: reply.newer,
    flat: filtered,
  };
}

export function mergePage(w: StreamWindow, reply: Pick<StreamPageReply, "entries" | "links">): StreamWindow {
  const merged = mergeKeepingSame(w.entries, reply.entries, entryKey, sameEntryView);
  const entries = merged === w.entries ? merged : merged.slice().sort(comparePosition);
  const links = mergeKeepingSame(w.links, reply.links, linkKey, sameLinkView);
  return withLists(w, entries, links);
}

export function trimWindow(w: StreamWindow, side: TrimSide, limit = WINDOW_LIMIT): StreamWindow {
  const tree = buildThreadTree(w.entries, w.links, { flat: w.flat });
  const excess = tree.roots.length - limit;
  if (excess <= 0) return w;
  const gone =
    side === "newest" ? tree.roots.slice(tree.roots.length - excess) : tree.roots.slice(0, excess);
  const dropped = new Set<string>();
  for (const r of gone) for (const id of threadIds(tree, r)) dropped.add(id);
  const entries = w.entries.filter((e) => !dropped.has(e.id));
  const left = new Set(entries.map(entryKey));
  const links = w.links.filter((l) => touches(l, left));
  return {
    ...withLists(w, entries, links),
    ...(side === "newest" ? { newer: true } : { older: true }),
  };
}

export function mergeOlderPage(w: StreamWindow, reply: StreamPageReply, limit = WINDOW_LIMIT): StreamWindow {
  const merged = mergePage(w, reply);
  const next = merged.older === reply.older ? merged : { ...merged, older: reply.older };
  return trimWindow(next, "newest", limit);
}

export function mergeNewerPage(w: StreamWindow, reply: StreamPageReply, limit = WINDOW_LIMIT): StreamWindow {
  const merged = mergePage(w, reply);
  const next = merged.newer === reply.newer ? merged : { ...merged, newer: reply.newer };
  return trimWindow(next, "oldest", limit);
}

// Re-reads whole threads: anything gone from the reply leaves, unchanged thoughts keep their objects.
export function applyThreads(w: StreamWindow, reply: EntryThreadsReply, askedIds: string[]): StreamWindow {
  const tree = buildThreadTree(w.entries, w.links, { flat: w.flat });
  const rootOf = new Map<string, string>();
  for (const r of tree.roots) for (const id of threadIds(tree, r)) rootOf.set(id, r.id);

  const affected = new Set<string>();
  const note = (id: string) => {
    const r = rootOf.get(id);
    if (r !== undefined) affected.add(r);
  };
  askedIds.forEach(note);
  for (const t of reply.threads) for (const e of t.entries) note(e.id);

  const removed = new Set<string>();
  for (const r of affected) for (const id of threadIds(tree, r)) removed.add(id);
  const remaining = w.entries.filter((e) => !removed.has(e.id));
  const remainingIds = new Set(remaining.map(entryKey));
  const remainingLinks = w.links.filter((l) => touches(l, remainingIds));

  const taken: Entry[] = [];
  for (const t of reply.threads) {
    const root = t.entries.find((e) => e.id === t.root_id);
    if (root && inRange(w, tree.roots, root)) taken.push(...t.entries);
  }
  const takenIds = new Set(taken.map(entryKey));

  const oldEntries = new Map(w.entries.map((e) => [e.id, e] as const));
  const oldLinks = new Map(w.links.map((l) => [l.link.id, l] as const));
  const reuse = <T>(old: T | undefined, fresh: T, same: (a: T, b: T) => boolean) =>
    old !== undefined && same(old, fresh) ? old : fresh;

  const freshLinks = reply.links
    .filter((l) => touches(l, takenIds))
    .map((l) => reuse(oldLinks.get(l.link.id), l, sameLinkView));
  const links = mergeKeepingSame(
    remainingLinks.filter((l) => !touches(l, takenIds)),
    freshLinks,
    linkKey,
    sameLinkView,
  );

  const freshEntries = taken.map((e) => reuse(oldEntries.get(e.id), e, sameEntryView));
  const entries = mergeKeepingSame(remaining, freshEntries, entryKey, sameEntryView)
    .slice()
    .sort(comparePosition);
  return withLists(w, entries, links);
}

export function linkedEntryIds(w: StreamWindow, id: string): string[] {
  const loaded = new Set(w.entries.map(entryKey));
  const out: string[] = [];
  const seen = new Set<string>();
  const add = (x: string) => {
    if (!seen.has(x)) {
      seen.add(x);
      out.push(x);
    }
  };
  for (const { link: l } of w.links) {
    if (l.from_id === id && loaded.has(l.to_id)) add(l.to_id);
    if (l.to_id === id && loaded.has(l.from_id)) add(l.from_id);
  }
  return out;
}
