// Which contexts the picker dialog offers, in what order, and which row it selects.

export interface PickableContext {
  id: string;
  title: string;
  finished?: string | null;
  last_active_at: number;
}

export interface PickerOptions {
  excludeId?: string | null;
  hintId?: string | null;
  query: string;
}

/** Unfinished contexts other than `excludeId` whose title holds the typed text; the hinted one first, then latest activity. */
export function pickerCandidates<T extends PickableContext>(contexts: readonly T[], { excludeId, hintId, query }: PickerOptions): T[] {
  const needle = query.trim().toLowerCase();
  return contexts
    .filter((c) => c.id !== excludeId && !c.finished && String(c.title ?? "").toLowerCase().includes(needle))
    .map((c, i) => ({ c, i }))
    .sort(
      (a, b) =>
        Number(b.c.id === hintId) - Number(a.c.id === hintId) || b.c.last_active_at - a.c.last_active_at || a.i - b.i,
    )
    .map(({ c }) => c);
}

export type PickerRow =
  | { kind: "new"; text: string }
  | { kind: "context"; id: string; title: string; hinted: boolean };

/**
 * The new-context row leads while nothing is typed; once typed text matches contexts it comes
 * last, so Enter on what was typed files into the first match instead of making a namesake.
 */
export function pickerRows(candidates: readonly PickableContext[], withNew: boolean, query: string, hintId?: string | null): PickerRow[] {
  const typed = query.trim();
  const rows: PickerRow[] = candidates.map((c) => ({ kind: "context", id: c.id, title: c.title, hinted: hintId != null && c.id === hintId }));
  if (!withNew) return rows;
  const newRow: PickerRow = { kind: "new", text: typed ? `New context “${typed}”` : "Start a new context from this" };
  return typed ? [...rows, newRow] : [newRow, ...rows];
}

export interface SelectionFacts {
  withNew: boolean;
  candidates: number;
  /** The hinted context is among the candidates. */
  hinted: boolean;
  typed: boolean;
}

/**
 * The row selected when the dialog opens, and whenever the candidates turn empty or non-empty:
 * the first candidate when there is one and either a hint or typed text, else the first row.
 * Typed text puts the candidates first, so the first candidate is then row 0.
 */
export function settledSelection({ withNew, candidates, hinted, typed }: SelectionFacts): number {
  return withNew && candidates > 0 && hinted && !typed ? 1 : 0;
}

/** After an edit of the typed text: the first row (the first match, or the new context when nothing matches). */
export function selectionAfterTyping(candidatesBefore: number, after: SelectionFacts): number {
  if (candidatesBefore > 0 !== after.candidates > 0) return settledSelection(after);
  return 0;
}

/** Arrow keys move within the rows, without wrapping. */
export function stepSelection(selected: number, step: 1 | -1, rowCount: number): number {
  if (rowCount === 0) return 0;
  return Math.min(rowCount - 1, Math.max(0, selected + step));
}

/** The keys of a search field over a list: the arrows step the selection, Enter picks (not while composing). */
export function listFieldKeys(
  event: { key: string; keyCode: number; nativeEvent: { isComposing: boolean }; preventDefault(): void },
  step: (by: 1 | -1) => void,
  pick: () => void,
): void {
  if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    event.preventDefault();
    step(event.key === "ArrowDown" ? 1 : -1);
  } else if (event.key === "Enter") {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    pick();
  }
}
