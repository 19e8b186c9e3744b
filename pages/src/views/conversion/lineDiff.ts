// The line difference a card shows between a note as it reads now and the text replacing it.

export type DiffLine = { op: "same" | "added" | "removed"; text: string };

/** Above this many line pairs the table would cost too much: all old lines go, all new ones come. */
export const kDiffPairLimit = 250_000;

export function lineDiff(oldText: string, newText: string): DiffLine[] {
  const a = oldText.split("\n");
  const b = newText.split("\n");
  const out: DiffLine[] = [];
  if (a.length * b.length > kDiffPairLimit) {
    for (const text of a) out.push({ op: "removed", text });
    for (const text of b) out.push({ op: "added", text });
    return out;
  }
  // lcs[i][j]: the longest common subsequence of a[i..] and b[j..], kept in one flat array.
  const width = b.length + 1;
  const lcs = new Uint32Array((a.length + 1) * width);
  for (let i = a.length - 1; i >= 0; i--)
    for (let j = b.length - 1; j >= 0; j--)
      lcs[i * width + j] =
        a[i] === b[j] ? lcs[(i + 1) * width + j + 1] + 1 : Math.max(lcs[(i + 1) * width + j], lcs[i * width + j + 1]);
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      out.push({ op: "same", text: a[i] });
      i++;
      j++;
    } else if (lcs[(i + 1) * width + j] >= lcs[i * width + j + 1]) out.push({ op: "removed", text: a[i++] });
    else out.push({ op: "added", text: b[j++] });
  }
  while (i < a.length) out.push({ op: "removed", text: a[i++] });
  while (j < b.length) out.push({ op: "added", text: b[j++] });
  return out;
}
