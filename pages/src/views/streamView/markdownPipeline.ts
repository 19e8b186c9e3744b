// The Markdown pipeline, built once for the whole page: parsing with the GitHub extensions and
// the tree transforms. Each body then only runs through it; setting a pipeline up is what would
// cost most per row. Code colouring comes apart, only for a body with a block naming a language.
import type { Root } from "hast";
import { toJsxRuntime, type Components } from "hast-util-to-jsx-runtime";
import type { ReactElement } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified } from "unified";
import { colourCodeBlocks } from "./codeColours";
import type { PageHighlight } from "../../frame/stream/highlightSegments";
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

const kFence = /^ {0,3}(?:`{3,}|~{3,})/m;

export interface RenderOptions {
  components: Partial<Components>;
  /** Given for a thought: its highlights are drawn and every piece of text knows its offset. */
  highlights?: readonly PageHighlight[];
}

export interface RenderedMarkdown {
  element: ReactElement;
  /** Known languages of its code blocks whose colouring is still to come; drawn plain until then. */
  awaitingColour: string[];
}

export function renderMarkdown(text: string, options: RenderOptions): RenderedMarkdown {
  const tree = toHtmlTree.runSync(toHtmlTree.parse(text), text) as Root;
  if (options.highlights) markHighlights({ source: text, highlights: options.highlights })(tree);
  const awaitingColour = kFence.test(text) ? colourCodeBlocks(tree) : [];
  const element = toJsxRuntime(tree, {
    Fragment,
    jsx,
    jsxs,
    components: options.components,
    ignoreInvalidStyle: true,
    passKeys: true,
    passNode: true,
  }) as ReactElement;
  return { element, awaitingColour };
}

export { loadCodeColours } from "./codeColours";
