// The languages a fenced code block may name to be coloured; nothing is guessed otherwise.
// Each grammar is a chunk of its own, fetched the first time a block names it: the names and
// aliases are written here so that knowing a language costs nothing until it is used.
import type { LanguageFn } from "highlight.js";

interface CodeLanguage {
  load: () => Promise<{ default: LanguageFn }>;
  /** The other names the grammar answers to, as it registers them itself. */
  aliases: readonly string[];
  /** The languages the grammar colours stretches with (HTML in a script, a style sheet in HTML). */
  embeds?: readonly string[];
}

export const codeLanguages: Readonly<Record<string, CodeLanguage>> = {
  bash: { load: () => import("highlight.js/lib/languages/bash"), aliases: ["sh", "zsh"] },
  c: { load: () => import("highlight.js/lib/languages/c"), aliases: ["h"] },
  cpp: { load: () => import("highlight.js/lib/languages/cpp"), aliases: ["cc", "c++", "h++", "hpp", "hh", "hxx", "cxx"] },
  csharp: { load: () => import("highlight.js/lib/languages/csharp"), aliases: ["cs", "c#"] },
  css: { load: () => import("highlight.js/lib/languages/css"), aliases: [] },
  diff: { load: () => import("highlight.js/lib/languages/diff"), aliases: ["patch"] },
  go: { load: () => import("highlight.js/lib/languages/go"), aliases: ["golang"] },
  ini: { load: () => import("highlight.js/lib/languages/ini"), aliases: ["toml"] },
  java: { load: () => import("highlight.js/lib/languages/java"), aliases: ["jsp"] },
  javascript: {
    load: () => import("highlight.js/lib/languages/javascript"),
    aliases: ["js", "jsx", "mjs", "cjs"],
    embeds: ["xml", "css"],
  },
  json: { load: () => import("highlight.js/lib/languages/json"), aliases: ["jsonc", "json5"] },
  markdown: { load: () => import("highlight.js/lib/languages/markdown"), aliases: ["md", "mkdown", "mkd"], embeds: ["xml"] },
  php: { load: () => import("highlight.js/lib/languages/php"), aliases: [] },
  python: { load: () => import("highlight.js/lib/languages/python"), aliases: ["py", "gyp", "ipython"] },
  ruby: { load: () => import("highlight.js/lib/languages/ruby"), aliases: ["rb", "gemspec", "podspec", "thor", "irb"] },
  rust: { load: () => import("highlight.js/lib/languages/rust"), aliases: ["rs"] },
  sql: { load: () => import("highlight.js/lib/languages/sql"), aliases: [] },
  swift: { load: () => import("highlight.js/lib/languages/swift"), aliases: [] },
  typescript: {
    load: () => import("highlight.js/lib/languages/typescript"),
    aliases: ["ts", "tsx", "mts", "cts"],
    embeds: ["xml", "css"],
  },
  xml: {
    load: () => import("highlight.js/lib/languages/xml"),
    aliases: ["html", "xhtml", "rss", "atom", "xjb", "xsd", "xsl", "plist", "wsf", "svg"],
    embeds: ["css", "javascript"],
  },
  yaml: { load: () => import("highlight.js/lib/languages/yaml"), aliases: ["yml"], embeds: ["ruby"] },
};

const kByName = new Map<string, string>();
for (const [name, language] of Object.entries(codeLanguages)) {
  kByName.set(name, name);
  for (const alias of language.aliases) kByName.set(alias, name);
}

/** The grammar a block's language name stands for (any case, any alias), or undefined when none is known. */
export function codeLanguageNamed(name: string): string | undefined {
  return kByName.get(name.toLowerCase());
}

/** The grammars colouring `language` takes: its own and those it embeds, however deep. */
export function grammarsFor(language: string): string[] {
  const out: string[] = [];
  const visit = (name: string) => {
    if (out.includes(name)) return;
    out.push(name);
    for (const embedded of codeLanguages[name]?.embeds ?? []) visit(embedded);
  };
  visit(language);
  return out;
}
