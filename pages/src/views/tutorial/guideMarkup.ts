// The markup in the story's texts, split into plain text and keys.

export type MarkupPart =
  | { kind: "text"; text: string }
  | { kind: "shortcut"; id: string }
  | { kind: "app"; keys: string }
  | { kind: "global"; which: "capture" | "switch" };

const kMarkup = /\{(k|app|global):([^}]+)\}/g;

export function markupParts(text: string): MarkupPart[] {
  const parts: MarkupPart[] = [];
  let at = 0;
  for (const match of text.matchAll(kMarkup)) {
    const [whole, kind, value] = match;
    const start = match.index;
    if (kind === "global" && value !== "capture" && value !== "switch") continue;
    if (start > at) parts.push({ kind: "text", text: text.slice(at, start) });
    if (kind === "k") parts.push({ kind: "shortcut", id: value });
    else if (kind === "app") parts.push({ kind: "app", keys: value });
    else parts.push({ kind: "global", which: value as "capture" | "switch" });
    at = start + whole.length;
  }
  if (at < text.length) parts.push({ kind: "text", text: text.slice(at) });
  return parts;
}
