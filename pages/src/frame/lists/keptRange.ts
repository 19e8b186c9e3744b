// Which rows a windowed list draws: those in view with their overscan, and the rows it must
// keep although they scrolled away (the one being dragged, the one holding the focus).

/** The drawn indexes: `shown` with every kept index inside `0..count-1` added, ascending, once each. */
export function withKeptRows(shown: readonly number[], kept: readonly (number | null)[], count: number): number[] {
  const extra = kept.filter((i): i is number => i !== null && i >= 0 && i < count && !shown.includes(i));
  if (extra.length === 0) return [...shown];
  return [...new Set([...shown, ...extra])].sort((a, b) => a - b);
}
