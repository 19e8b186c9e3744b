// A Knowledge excerpt as plain text: notes are Markdown, and an excerpt is cut from the note's
// source, so it carries heading marks, list markers and emphasis that read as noise in a line.
// The search's marks around matched words (« and ») stay for the hit display.
//
// Two kinds of excerpt reach the page. A hit found by words brings the full-text snippet, which
// marks its matches and keeps the note's line breaks, so block marks are known by their place at
// a line's start. A hit found by meaning alone brings a piece of the note with every run of white
// space made one space: there a heading mark or a list marker can only be told by the spaces
// around it.

const kBlockMarks: readonly RegExp[] = [
  /^#{1,6}(?:[ \t]+|$)/, // heading
  /^>[ \t]?/, // quote
  /^[-*+][ \t]+(?:\[[ xX]\][ \t]+)?/, // list item, with its task box
  /^\d{1,9}[.)][ \t]+(?:\[[ xX]\][ \t]+)?/, // numbered item
];

/** Lines that are only Markdown: fences, rules, table rules and setext underlines. */
const kMarkOnlyLine = /^[ \t]*(?:`{3,}.*|~{3,}.*|(?:[-*_][ \t]*){3,}|=+[ \t]*|\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*)$/;

/** The cut mark a snippet may begin with, kept in front of the line's own text. */
const kCut = "…";

function withoutBlockMarks(line: string): string {
  const cut = line.startsWith(kCut) ? kCut : "";
  let rest = line.slice(cut.length).replace(/^[ \t]+/, "");
  for (let changed = true; changed; ) {
    changed = false;
    for (const mark of kBlockMarks) {
      const next = rest.replace(mark, "");
      if (next !== rest) {
        rest = next;
        changed = true;
      }
    }
  }
  return cut + rest;
}

const kInlineMarks: readonly [RegExp, string][] = [
  [/!?\[([^\]\n]*)\]\([^)\s]+(?:\s+"[^"\n]*")?\)/g, "$1"], // link or image: its text
  [/<((?:https?:|mailto:)[^>\s]+)>/g, "$1"], // autolink
  [/`([^`\n]+)`/g, "$1"], // code
  [/\*\*([^\s*](?:[^*\n]*[^\s*])?)\*\*/g, "$1"],
  [/(^|[^\w])__([^\s_](?:[^_\n]*[^\s_])?)__(?!\w)/g, "$1$2"],
  [/~~([^\s~](?:[^~\n]*[^\s~])?)~~/g, "$1"],
  [/(^|[^\w*])\*([^\s*][^*\n]*?)\*(?![\w*])/g, "$1$2"],
  [/(^|[^\w])_([^\s_][^_\n]*?)_(?!\w)/g, "$1$2"],
  // What a cut snippet leaves of a pair.
  [/\*\*|~~/g, ""],
];

function withoutInlineMarks(text: string): string {
  return kInlineMarks.reduce((out, [pattern, by]) => out.replace(pattern, by), text);
}

/** Heading marks and list markers inside a piece whose line breaks were made spaces. */
function withoutJoinedBlockMarks(text: string): string {
  return text.replace(/(^|\s)(?:#{1,6}|[-*+])\s+(?:\[[ xX]\]\s+)?(?=\S)/g, "$1");
}

/** The excerpt without its Markdown, on one line; the « » marks of matched words are kept. */
export function plainExcerpt(excerpt: string): string {
  const lines = excerpt
    .split(/\r?\n/)
    .filter((line) => !kMarkOnlyLine.test(line))
    .map(withoutBlockMarks);
  let text = lines.join(" ");
  if (!excerpt.includes("«") && !/\n/.test(excerpt)) text = withoutJoinedBlockMarks(text);
  return withoutInlineMarks(text).replace(/\s+/g, " ").trim();
}
