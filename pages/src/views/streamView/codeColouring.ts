// Code colouring, a chunk of its own: fetched only when a body shows a fenced block naming a
// known language. It colours with exactly the grammars it is given, so a grammar's cost is paid
// only once a block asks for it.
import type { Root } from "hast";
import type { LanguageFn } from "highlight.js";
import rehypeHighlight from "rehype-highlight";
import { unified } from "unified";

export type ColourCode = (tree: Root) => void;

/** Colours every `pre > code` naming one of `grammars`; any other named block only gains the `hljs` class. */
export function codeColourer(grammars: Readonly<Record<string, LanguageFn>>): ColourCode {
  const processor = unified().use(rehypeHighlight, { languages: { ...grammars }, detect: false }).freeze();
  return (tree) => {
    processor.runSync(tree);
  };
}
