// Whether a thought's body reads as Markdown. Plain notes ("2*3*4 boxes") stay plain text;
// a line or inline construct that Markdown would change switches the body to Markdown.

const kLinePatterns: readonly RegExp[] = [
  /^ {0,3}#{1,6}(?:[ \t]|$)/m,
  /^ {0,3}>/m,
  /^ {0,3}[-*+][ \t]+\S/m,
  /^ {0,3}\d{1,9}[.)][ \t]+\S/m,
  /^ {0,3}(?:`{3,}|~{3,})/m,
  /^ {0,3}(?:(?:-[ \t]*){3,}|(?:\*[ \t]*){3,}|(?:_[ \t]*){3,})$/m,
  /^ {0,3}=+[ \t]*$/m,
  /^ {0,3}\|.*\|[ \t]*$/m,
  /^ {0,3}:?-+:?[ \t]*\|[ \t]*:?-+:?/m,
];

const kInlinePatterns: readonly RegExp[] = [
  /\*\*[^\s*]/,
  /__[^\s_]/,
  /(?:^|[^\w*])\*[^\s*][^*\n]*\*/,
  /(?:^|[^\w])_[^\s_][^_\n]*_(?![\w])/,
  /`[^`\n]+`/,
  /~~[^\s~]/,
  /!?\[[^\]\n]*\]\([^)\s]+/,
  /<(?:https?:|mailto:)[^>\s]+>/,
];

export function looksLikeMarkdown(body: string): boolean {
  return kLinePatterns.some((p) => p.test(body)) || kInlinePatterns.some((p) => p.test(body));
}

export interface PlainPiece {
  text: string;
  /** Offset of the piece in the body. */
  from: number;
  /** The address, for a piece that is a web address. */
  url?: string;
}

const kWebAddress = /https?:\/\/[^\s<>"')\]]+/g;

/** A plain body cut into text and web addresses, each piece with its offset in the body. */
export function plainPieces(body: string): PlainPiece[] {
  const pieces: PlainPiece[] = [];
  let last = 0;
  for (const m of body.matchAll(kWebAddress)) {
    const at = m.index;
    if (at > last) pieces.push({ text: body.slice(last, at), from: last });
    pieces.push({ text: m[0], from: at, url: m[0] });
    last = at + m[0].length;
  }
  if (last < body.length) pieces.push({ text: body.slice(last), from: last });
  return pieces;
}
