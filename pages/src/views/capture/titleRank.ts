// How well a context's title matches what is typed: 0 (equal, or nothing typed)
// to 3 (found only inside a word); null when the title does not hold it.

const kWordCharacter = /[\p{L}\p{M}\p{N}]/u;

// The character (code point) that ends just before UTF-16 index `at`.
function characterBefore(text: string, at: number): string {
  const low = text.charCodeAt(at - 1);
  if (at >= 2 && low >= 0xdc00 && low <= 0xdfff) {
    const high = text.charCodeAt(at - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(at - 2, at);
  }
  return text.charAt(at - 1);
}

/** `needle` is the query already trimmed and lower-cased. */
export function rankOfLowered(needle: string, title: string): number | null {
  if (needle === "") return 0;
  const hay = title.trim().toLowerCase();
  if (hay === needle) return 0;
  let at = hay.indexOf(needle);
  if (at < 0) return null;
  if (at === 0) return 1;
  while (at >= 0) {
    if (!kWordCharacter.test(characterBefore(hay, at))) return 2;
    at = hay.indexOf(needle, at + 1);
  }
  return 3;
}

export function titleRank(query: string, title: string): number | null {
  return rankOfLowered(query.trim().toLowerCase(), title);
}

/** The items whose title matches, best rank first; equal ranks keep the order they came in. */
export function rankByTitle<T>(items: readonly T[], query: string, titleOf: (item: T) => string): T[] {
  const needle = query.trim().toLowerCase();
  const ranked: { item: T; rank: number; index: number }[] = [];
  items.forEach((item, index) => {
    const rank = rankOfLowered(needle, titleOf(item));
    if (rank !== null) ranked.push({ item, rank, index });
  });
  ranked.sort((a, b) => a.rank - b.rank || a.index - b.index);
  return ranked.map((r) => r.item);
}
