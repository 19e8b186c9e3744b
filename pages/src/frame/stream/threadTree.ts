import { highlightSignature, notebookSignature } from "./compare";
import type { Entry, LinkView } from "./types";

export interface ThreadTreeOptions {
  flat?: boolean;
  keep?: (e: Entry, isAnswer: boolean) => boolean;
  keepRoot?: (root: Entry) => boolean;
  keepBranch?: (e: Entry, isAnswer: boolean) => boolean;
  match?: (e: Entry, isAnswer: boolean) => boolean;
}

export interface ThreadTree {
  roots: Entry[];
  childrenOf(id: string): Entry[];
  answersOf(id: string): Entry[];
  linksOf(id: string): LinkView[];
  belowCount(id: string): number;
  stamp(id: string): string;
  movedAlong(id: string): boolean;
  nested: boolean;
  filtered: boolean;
  matches(id: string): boolean;
  pruned(id: string): boolean;
  wouldShow(e: Entry, id: string): boolean;
}

const NONE: never[] = [];

const byCreated = (a: Entry, b: Entry) => a.created_at - b.created_at;

function push<T>(m: Map<string, T[]>, k: string, v: T) {
  const list = m.get(k);
  if (list) list.push(v);
  else m.set(k, [v]);
}

export function buildThreadTree(
  entries: Entry[],
  links: LinkView[],
  opts: ThreadTreeOptions = {},
): ThreadTree {
  const flat = !!opts.flat;
  const byId = new Map<string, Entry>();
  for (const e of entries) byId.set(e.id, e);

  const answers = new Map<string, Entry[]>();
  const questionOf = new Map<string, string>(); // first question wins
  const linksBy = new Map<string, LinkView[]>();
  for (const lv of links) {
    const l = lv.link;
    if (
      l.relation === "answers" &&
      l.from_type === "entry" &&
      l.to_type === "entry" &&
      byId.has(l.from_id) &&
      byId.has(l.to_id)
    ) {
      push(answers, l.to_id, byId.get(l.from_id)!);
      if (!questionOf.has(l.from_id)) questionOf.set(l.from_id, l.to_id);
    }
    if (l.from_type === "entry") push(linksBy, l.from_id, lv);
    if (l.to_type === "entry") push(linksBy, l.to_id, lv);
  }
  for (const list of answers.values()) list.sort(byCreated);

  const children = new Map<string, Entry[]>();
  const parentOf = new Map<string, string>();
  if (!flat) {
    for (const e of entries) {
      const p = e.parent_id;
      if (p && p !== e.id && byId.has(p)) {
        push(children, p, e);
        parentOf.set(e.id, p);
      }
    }
    for (const list of children.values()) list.sort(byCreated);
  }

  let roots = entries.filter((e) => !questionOf.has(e.id) && !parentOf.has(e.id));

  if (!flat) {
    // Parent cycles (and thoughts under answers) are unreachable from the roots.
    const marked = new Set<string>();
    const mark = (id: string) => {
      if (marked.has(id)) return;
      marked.add(id);
      for (const c of children.get(id) ?? NONE) mark(c.id);
    };
    for (const r of roots) mark(r.id);
    for (const e of entries) {
      if (marked.has(e.id) || questionOf.has(e.id)) continue;
      const p = parentOf.get(e.id);
      if (p !== undefined) {
        const sibs = children.get(p);
        if (sibs) children.set(p, sibs.filter((c) => c !== e));
        parentOf.delete(e.id);
      }
      roots.push(e);
      mark(e.id);
    }
    roots.sort(byCreated);
  }

  const filtered = !!(opts.keep || opts.keepRoot || opts.keepBranch);
  const pruned = new Set<string>();
  if (filtered) {
    const up = (id: string) => questionOf.get(id) ?? parentOf.get(id);
    const keptRoots = new Set<string>();
    if (opts.keepRoot) for (const r of roots) if (opts.keepRoot(r)) keptRoots.add(r.id);
    const onPath = new Set<string>();
    for (const e of entries) {
      const isAnswer = questionOf.has(e.id);
      if (opts.keepBranch?.(e, isAnswer)) {
        const seen = new Set<string>([e.id]);
        let top = e.id;
        for (let u = up(top); u !== undefined && !seen.has(u); u = up(u)) {
          seen.add(u);
          top = u;
        }
        keptRoots.add(top);
      }
      if (opts.keep?.(e, isAnswer)) {
        for (let u: string | undefined = e.id; u !== undefined && !onPath.has(u); u = up(u)) {
          onPath.add(u);
        }
      }
    }
    roots = roots.filter((r) => keptRoots.has(r.id) || onPath.has(r.id));
    const prune = (id: string) => {
      if (pruned.has(id)) return;
      pruned.add(id);
      for (const a of answers.get(id) ?? NONE) pruned.add(a.id);
      const kids = (children.get(id) ?? NONE).filter((c) => onPath.has(c.id));
      children.set(id, kids);
      for (const c of kids) prune(c.id);
    };
    for (const r of roots) if (!keptRoots.has(r.id)) prune(r.id);
  }

  const childrenOf = (id: string) => children.get(id) ?? NONE;
  const answersOf = (id: string) => answers.get(id) ?? NONE;
  const linksOf = (id: string) => linksBy.get(id) ?? NONE;

  const below = (id: string, path: Set<string>): number => {
    if (path.has(id)) return 0;
    path.add(id);
    let n = 0;
    for (const c of childrenOf(id)) n += 1 + below(c.id, path);
    path.delete(id);
    return n;
  };

  const stamps = new Map<string, string>();
  const stampOf = (id: string, path: Set<string>): string => {
    const memo = stamps.get(id);
    if (memo !== undefined) return memo;
    if (path.has(id)) return id;
    path.add(id);
    const e = byId.get(id);
    let s =
      id +
      ":" +
      (e ? `${e.rev}.${e.updated_at}.${highlightSignature(e)}.${notebookSignature(e)}` : "?");
    for (const a of answersOf(id)) s += "|a" + stampOf(a.id, path);
    for (const c of childrenOf(id)) s += "|k" + stampOf(c.id, path);
    for (const { link: l, from, to } of linksOf(id)) {
      s += `|l${l.id}.${l.note}.${from.label}.${to.label}`;
    }
    path.delete(id);
    stamps.set(id, s);
    return s;
  };

  const movedAlong = (id: string) => {
    const e = byId.get(id);
    if (!e || !e.moved_to) return false;
    const along = (o: Entry | undefined) =>
      !!o && o.moved_to === e.moved_to && o.moved_at === e.moved_at;
    const q = questionOf.get(id);
    return along(e.parent_id ? byId.get(e.parent_id) : undefined) ||
      along(q !== undefined ? byId.get(q) : undefined);
  };

  const matches = (id: string) => {
    const e = byId.get(id);
    if (!filtered || !e) return true;
    const isAnswer = questionOf.has(id);
    if (opts.match) return opts.match(e, isAnswer);
    return !pruned.has(id) || !!opts.keep?.(e, isAnswer);
  };

  return {
    roots,
    childrenOf,
    answersOf,
    linksOf,
    belowCount: (id) => below(id, new Set()),
    stamp: (id) => stampOf(id, new Set()),
    movedAlong,
    nested: !flat,
    filtered,
    matches,
    pruned: (id) => pruned.has(id),
    wouldShow: (e, id) =>
      !pruned.has(id) || !!opts.keep?.(e, false) || !!opts.keepBranch?.(e, false),
  };
}

export function threadIds(tree: ThreadTree, root: Entry | string): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  const walk = (id: string) => {
    if (seen.has(id)) return;
    seen.add(id);
    out.push(id);
    for (const a of tree.answersOf(id)) walk(a.id);
    for (const c of tree.childrenOf(id)) walk(c.id);
  };
  walk(typeof root === "string" ? root : root.id);
  return out;
}
