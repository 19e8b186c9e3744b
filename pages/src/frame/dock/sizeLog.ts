// Group sizes as the dock remembers them and the text of its size-restore log.

export interface GroupSize {
  id: string;
  width: number;
  height: number;
}

export const kRestoreLogLength = 8;

/** "id:WxH" per group in whole pixels, joined by blanks. */
export function sizesText(sizes: readonly GroupSize[]): string {
  return sizes.map((s) => `${s.id}:${Math.round(s.width)}x${Math.round(s.height)}`).join(" ");
}

export function restoreLogLine(want: readonly GroupSize[], was: readonly GroupSize[], now: readonly GroupSize[]): string {
  return `want ${sizesText(want)} | was ${sizesText(was)} | now ${sizesText(now)}`;
}

/** The log with a new line appended, keeping the most recent lines. */
export function appendRestoreLog(log: readonly string[], line: string): string[] {
  return [...log, line].slice(-kRestoreLogLength);
}

/** Whether a size is off from the wanted one by more than half a pixel. */
export function sizeDiffers(actual: GroupSize, wanted: GroupSize): boolean {
  return Math.abs(actual.width - wanted.width) > 0.5 || Math.abs(actual.height - wanted.height) > 0.5;
}

export function sameIdSet(a: Iterable<string>, b: Iterable<string>): boolean {
  const left = new Set(a);
  const right = new Set(b);
  if (left.size !== right.size) return false;
  for (const id of left) if (!right.has(id)) return false;
  return true;
}
