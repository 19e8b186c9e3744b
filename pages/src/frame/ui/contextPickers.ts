// Ordering and choosing in the context pickers.

export interface ContextChoice {
  id: string;
  title: string;
}

/** Where a move goes: the picked context, or the fallback when nothing (known) was picked. */
export function destinationFor(
  contexts: readonly ContextChoice[],
  id: string | null | undefined,
  fallback: ContextChoice,
): ContextChoice {
  if (!id || id === fallback.id) return fallback;
  const found = contexts.find((c) => c.id === id);
  return found ? { id: found.id, title: found.title } : fallback;
}

/** The active context first, then the open ones in panel order, then the rest as given. */
export function orderContexts<T extends { id: string }>(
  contexts: readonly T[],
  activeId: string | null | undefined,
  openIds: readonly string[],
): T[] {
  const rank = (c: T) => {
    if (activeId != null && c.id === activeId) return 0;
    const at = openIds.indexOf(c.id);
    return at >= 0 ? 1 + at : Number.MAX_SAFE_INTEGER;
  };
  return contexts
    .map((c, i) => ({ c, i, r: rank(c) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map(({ c }) => c);
}

/** Which row is highlighted: the one kept, else the top when searching, else the active one. */
export function pickIndex(
  ids: readonly string[],
  highlightedId: string | null | undefined,
  activeId: string | null | undefined,
  queryTyped: boolean,
): number {
  if (highlightedId != null) {
    const at = ids.indexOf(highlightedId);
    if (at >= 0) return at;
  }
  if (queryTyped) return 0;
  if (activeId == null) return 0;
  return Math.max(0, ids.indexOf(activeId));
}
