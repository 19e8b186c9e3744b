// Patching the context list with freshly read summaries, keeping object identity where nothing changed.

/** The parts of a context summary the page's shared code reads; the rest passes through. */
export interface ContextSummary {
  id: string;
  parent_id?: string | null;
  /** Unix ms of the user's last work in the context. */
  last_active_at: number;
  [field: string]: unknown;
}

/**
 * Gives `current` itself when nothing changed; otherwise a new list: asked ids that came back
 * are replaced when they differ, asked ids missing from `returned` are dropped, new ones are
 * appended, and a moved `last_active_at` or an addition sorts the list newest first.
 */
export function mergeSummaries<T extends ContextSummary>(current: T[], asked: string[], returned: T[]): T[] {
  const askedIds = new Set(asked);
  const byId = new Map<string, T>();
  for (const summary of returned) if (askedIds.has(summary.id)) byId.set(summary.id, summary);

  let changed = false;
  let resort = false;
  const seen = new Set<string>();
  const next: T[] = [];
  for (const old of current) {
    seen.add(old.id);
    if (!askedIds.has(old.id)) {
      next.push(old);
      continue;
    }
    const fresh = byId.get(old.id);
    if (fresh === undefined) {
      changed = true; // deleted or archived
      continue;
    }
    if (JSON.stringify(fresh) === JSON.stringify(old)) {
      next.push(old);
      continue;
    }
    changed = true;
    if (fresh.last_active_at !== old.last_active_at) resort = true;
    next.push(fresh);
  }
  for (const [id, fresh] of byId) {
    if (seen.has(id)) continue;
    seen.add(id);
    next.push(fresh);
    changed = true;
    resort = true;
  }

  if (!changed) return current;
  // Array sort is stable, so ties keep their order.
  if (resort) next.sort((a, b) => b.last_active_at - a.last_active_at);
  return next;
}
