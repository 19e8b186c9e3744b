// Transforms of the Markdown tree that every rendered body goes through: raw HTML kept as
// its literal text, no indented code blocks, and line breaks kept as the user typed them.
import type { Break, Nodes, Paragraph, Parent, Root, RootContent, Text } from "mdast";
import type { Processor } from "unified";

const kLineBreak = /\r\n|\n|\r/;

// Where raw HTML stands as a block of its own: it becomes a paragraph of its text there.
const kBlockParents = new Set(["root", "blockquote", "listItem", "footnoteDefinition"]);

function isParent(node: Nodes): node is Parent & Nodes {
  return Array.isArray((node as Parent).children);
}

/** Raw HTML anywhere in the body, block or inline, becomes text: it never becomes an element. */
export function rawHtmlAsText() {
  return (tree: Root) => {
    const walk = (node: Nodes) => {
      if (!isParent(node)) return;
      node.children = node.children.map((child): RootContent => {
        if (child.type !== "html") {
          walk(child);
          return child;
        }
        const text: Text = { type: "text", value: child.value, position: child.position };
        if (!kBlockParents.has(node.type)) return text;
        const paragraph: Paragraph = { type: "paragraph", children: [text], position: child.position };
        return paragraph;
      }) as typeof node.children;
    };
    walk(tree);
  };
}

/** Indented code blocks are off: four leading spaces are just indentation in a note. */
export function noIndentedCode(this: Processor) {
  const data = this.data() as { micromarkExtensions?: unknown[] };
  (data.micromarkExtensions ??= []).push({ disable: { null: ["codeIndented"] } });
}

/** Splits text at its line breaks with a hard break between the pieces; exact pieces keep positions. */
export function keepLineBreaks() {
  return (tree: Root) => {
    const walk = (node: Nodes) => {
      if (!isParent(node)) return;
      const out: RootContent[] = [];
      for (const child of node.children as RootContent[]) {
        if (child.type === "text" && kLineBreak.test(child.value)) out.push(...splitText(child));
        else {
          walk(child);
          out.push(child);
        }
      }
      (node as Parent).children = out;
    };
    walk(tree);
  };
}

function splitText(node: Text): (Text | Break)[] {
  const start = node.position?.start;
  const end = node.position?.end;
  const exact =
    start?.offset !== undefined && end?.offset !== undefined && end.offset - start.offset === node.value.length;
  const out: (Text | Break)[] = [];
  const pattern = /\r\n|\n|\r/g;
  let last = 0;
  let line = start?.line ?? 1;
  let column = start?.column ?? 1;
  const pushPiece = (from: number, to: number) => {
    if (to <= from) return;
    if (out.length > 0) out.push({ type: "break" });
    const piece: Text = { type: "text", value: node.value.slice(from, to) };
    if (exact) {
      const offset = start!.offset! + from;
      piece.position = {
        start: { line, column, offset },
        end: { line, column: column + (to - from), offset: offset + (to - from) },
      };
    }
    out.push(piece);
  };
  for (const m of node.value.matchAll(pattern)) {
    pushPiece(last, m.index);
    last = m.index + m[0].length;
    line += 1;
    column = 1;
  }
  pushPiece(last, node.value.length);
  return out;
}
