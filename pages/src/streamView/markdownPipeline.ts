// The Markdown pipeline, built once for the whole page: parsing with the GitHub extensions,
// the tree transforms, and code colouring. Each body then only runs through it; setting a
// pipeline up (the extensions, the 21 languages) is what would cost most per row.
import type { Root } from "hast";
import { toJsxRuntime, type Components } from "hast-util-to-jsx-runtime";
import type { ReactElement } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import rehypeHighlight from "rehype-highlight";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified } from "unified";
import { codeLanguages } from "./codeLanguages";
import type { PageHighlight } from "./highlightSegments";
import { markHighlights } from "./markHighlights";
import { keepLineBreaks, noIndentedCode, rawHtmlAsText } from "./markdownPlugins";

const toHtmlTree = unified()
  .use(remarkParse)
  .use(remarkGfm, { singleTilde: false })
  .use(noIndentedCode)
  .use(rawHtmlAsText)
  .use(keepLineBreaks)
  .use(remarkRehype)
  .freeze();

const colourCode = unified().use(rehypeHighlight, { languages: codeLanguages, detect: false }).freeze();

const kFence = /^ {0,3}(?:`{3,}|~{3,})/m;

export interface RenderOptions {
  components: Partial<Components>;
  /** Given for a thought: its highlights are drawn and every piece of text knows its offset. */
  highlights?: readonly PageHighlight[];
}

export function renderMarkdown(text: string, options: RenderOptions): ReactElement {
  const tree = toHtmlTree.runSync(toHtmlTree.parse(text), text) as Root;
  if (options.highlights) markHighlights({ source: text, highlights: options.highlights })(tree);
  if (kFence.test(text)) colourCode.runSync(tree);
  return toJsxRuntime(tree, {
    Fragment,
    jsx,
    jsxs,
    components: options.components,
    ignoreInvalidStyle: true,
    passKeys: true,
    passNode: true,
  }) as ReactElement;
}
