// Which fenced blocks of a rendered body name a known language, and the colouring of them once
// the colouring chunk and the grammars they need are in. Until then a block stays plain text
// with the classes colouring gives it, so colour arriving changes nothing but colour.
import type { Element, Root } from "hast";
import type { LanguageFn } from "highlight.js";
import type { ColourCode } from "./codeColouring";
import { codeLanguageNamed, codeLanguages, grammarsFor } from "./codeLanguages";

const grammars: Record<string, LanguageFn> = {};
const failed = new Set<string>();
const pending = new Map<string, Promise<void>>();
let colourer: typeof import("./codeColouring") | null = null;
// Built again when grammars arrive; a body's tree is coloured with every grammar in so far.
let colour: ColourCode | null = null;
let colouredWith = new Set<string>();

/** The language a `pre > code` names, the way code colouring reads its classes; false for "no-highlight". */
function namedLanguage(code: Element): string | false | undefined {
  const classes = code.properties.className;
  if (!Array.isArray(classes)) return undefined;
  let name: string | undefined;
  for (const value of classes.map(String)) {
    if (value === "no-highlight" || value === "nohighlight") return false;
    if (!name && value.startsWith("lang-")) name = value.slice(5);
    if (!name && value.startsWith("language-")) name = value.slice(9);
  }
  return name;
}

function codeBlocks(tree: Root): Element[] {
  const out: Element[] = [];
  const walk = (node: Root | Element) => {
    for (const child of node.children) {
      if (child.type !== "element") continue;
      if (node.type === "element" && node.tagName === "pre" && child.tagName === "code") out.push(child);
      else walk(child);
    }
  };
  walk(tree);
  return out;
}

const ready = (language: string) => grammarsFor(language).every((name) => colouredWith.has(name));

/**
 * Colours the blocks of `tree` whose grammars are in and gives every block naming a language
 * the `hljs` class; gives the known languages still to fetch (none once all are in or failed).
 */
export function colourCodeBlocks(tree: Root): string[] {
  const named = codeBlocks(tree).flatMap((code) => {
    const name = namedLanguage(code);
    return name ? [{ code, name }] : [];
  });
  if (named.length === 0) return [];
  const missing = new Set<string>();
  for (const { name } of named) {
    const language = codeLanguageNamed(name);
    if (language && !ready(language) && !grammarsFor(language).some((g) => failed.has(g))) missing.add(language);
  }
  if (colour) colour(tree);
  else
    for (const { code } of named) {
      const classes = Array.isArray(code.properties.className) ? code.properties.className : [];
      if (!classes.includes("hljs")) code.properties.className = ["hljs", ...classes];
    }
  return [...missing];
}

function loadGrammar(name: string): Promise<void> {
  let loading = pending.get(name);
  if (!loading) {
    loading = codeLanguages[name].load().then(
      (module) => {
        grammars[name] = module.default;
      },
      (error: unknown) => {
        failed.add(name);
        console.error(`The colouring of ${name} did not load`, error);
      },
    );
    pending.set(name, loading);
  }
  return loading;
}

let colouringChunk: Promise<void> | null = null;

function loadColouring(): Promise<void> {
  colouringChunk ??= import("./codeColouring").then(
    (module) => {
      colourer = module;
    },
    (error: unknown) => {
      for (const name of Object.keys(codeLanguages)) failed.add(name);
      console.error("Code colouring did not load", error);
    },
  );
  return colouringChunk;
}

/** Fetches the colouring and the grammars `languages` need; resolves once they are in (or failed). */
export async function loadCodeColours(languages: readonly string[]): Promise<void> {
  const names = [...new Set(languages.flatMap(grammarsFor))];
  await Promise.all([loadColouring(), ...names.map(loadGrammar)]);
  if (!colourer) return;
  // A grammar joins only with all it embeds, so a block is never coloured half.
  const usable = Object.keys(grammars).filter((name) => grammarsFor(name).every((g) => g in grammars));
  if (usable.length === colouredWith.size) return;
  colour = colourer.codeColourer(Object.fromEntries(usable.map((name) => [name, grammars[name]])));
  colouredWith = new Set(usable);
}
