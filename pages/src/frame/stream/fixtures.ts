import type { Entry, LinkView } from "./types";

export function entry(id: string, created_at: number, over: Partial<Entry> = {}): Entry {
  return {
    id,
    context_id: "c1",
    parent_id: null,
    created_at,
    updated_at: created_at,
    rev: 1,
    kind: "note",
    state: "open",
    in_progress: false,
    considered: false,
    moved_to: null,
    moved_at: null,
    highlights: [],
    explorations: [],
    ...over,
  };
}

export function link(id: string, from: string, to: string, relation = "answers", note: string | null = null): LinkView {
  return {
    link: { id, relation, from_type: "entry", from_id: from, to_type: "entry", to_id: to, note },
    from: { label: from },
    to: { label: to },
  };
}
