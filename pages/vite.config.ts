/// <reference types="vitest/config" />
import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";

// The built documents' head, put in the order the shell's pages rely on:
// character set, viewport, title, the page's module script, the preload of
// the shared script, then the style sheets (the shared one before the page's
// own). The bundler writes the same tags but promises no order.

const kHeadPattern = /(<head[^>]*>)([\s\S]*?)(<\/head>)/i;
// One element of the head: a void tag, or a tag with its content and end tag.
const kElementPattern = /<(meta|link|base)\b[^>]*>|<(title|script|style|noscript)\b[^>]*>[\s\S]*?<\/\2\s*>/gi;

/** Where an element of the head goes; elements of one rank keep their order. */
function rankOf(tag: string): number {
  const lower = tag.toLowerCase();
  if (/^<meta\b[^>]*\bcharset\s*=/.test(lower)) return 0;
  if (/^<meta\b[^>]*\bname\s*=\s*["']?viewport\b/.test(lower)) return 1;
  if (/^<title\b/.test(lower)) return 2;
  if (/^<script\b[^>]*\btype\s*=\s*["']?module\b/.test(lower)) return 3;
  if (/^<link\b[^>]*\brel\s*=\s*["']?modulepreload\b/.test(lower)) return 4;
  if (/^<link\b[^>]*\brel\s*=\s*["']?stylesheet\b/.test(lower)) return 5;
  return 6;
}

/**
 * Gives `html` with the elements of its head in document order. The text
 * between elements (indentation) is rebuilt from the first element's indent.
 * A document without a head is returned unchanged.
 */
export function orderDocumentHead(html: string): string {
  const match = kHeadPattern.exec(html);
  if (!match) return html;
  const [whole, open, inner, close] = match;
  const elements = [...inner.matchAll(kElementPattern)].map((m, index) => ({ tag: m[0], index, rank: rankOf(m[0]) }));
  if (elements.length === 0) return html;
  // Anything besides elements and white space (comments, stray text) is kept, after the elements.
  const rest = inner.replace(kElementPattern, "").trim();
  const indent = /\n([ \t]*)\S/.exec(inner)?.[1] ?? "    ";
  const closeIndent = /\n([ \t]*)$/.exec(inner)?.[1] ?? "";
  const ordered = elements.sort((a, b) => a.rank - b.rank || a.index - b.index).map((e) => e.tag);
  if (rest) ordered.push(rest);
  const body = ordered.map((tag) => `\n${indent}${tag}`).join("") + `\n${closeIndent}`;
  return html.replace(whole, () => open + body + close);
}

// The bundler adds the script, preload and style-sheet tags to each document;
// this puts the finished head in the order the pages are written for.
function orderedDocumentHead(): Plugin {
  return {
    name: "mor-ordered-document-head",
    apply: "build",
    transformIndexHtml: { order: "post", handler: (html) => orderDocumentHead(html) },
  };
}

// The common chunk is the one holding the shared style sheet. Its style sheet
// is emitted under the chunk's own name after the chunk's file name is chosen,
// so that name is remembered here.
const kSharedSheet = resolve(import.meta.dirname, "src/frame/styles/shared.css");
const sharedChunk = {
  name: undefined as string | undefined,
  claims(chunk: { isEntry: boolean; name: string; moduleIds: readonly string[] }): boolean {
    if (chunk.isEntry || !chunk.moduleIds.includes(kSharedSheet)) return false;
    this.name = chunk.name;
    return true;
  },
  ownsSheet(names: readonly string[]): boolean {
    return this.name !== undefined && names.includes(`${this.name}.css`);
  },
};

// The dock's style sheet carries the rules of every theme it ships; the dock wears the
// program's own theme class, so no element ever matches them, and they are left out.
const kShippedDockTheme = ".dockview-theme-";
export const withoutShippedDockThemes = {
  postcssPlugin: "mor-without-shipped-dock-themes",
  Rule(rule: { selectors: string[]; remove(): void; parent?: { type: string; nodes?: unknown[]; remove(): void } }) {
    if (!rule.selectors.every((selector) => selector.includes(kShippedDockTheme))) return;
    const parent = rule.parent;
    rule.remove();
    if (parent && parent.type === "atrule" && parent.nodes?.length === 0) parent.remove();
  },
};

// Both pages are served from the root of the shell's own scheme, so every
// asset is addressed by an absolute path ("/assets/...").
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), orderedDocumentHead()],
  css: { postcss: { plugins: [withoutShippedDockThemes] } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Files under 4 KiB go into the sheet as data URLs; of the fonts that is
    // the monospace face's smallest subset. Everything else stays a file.
    assetsInlineLimit: 4096,
    rolldownOptions: {
      input: {
        main: resolve(import.meta.dirname, "index.html"),
        capture: resolve(import.meta.dirname, "capture.html"),
      },
      output: {
        // Text outside ASCII is written as escapes: the web engine keeps a script holding any
        // character past Latin-1 as two bytes a character, and every page keeps its scripts.
        charset: "ascii",
        // Whatever both pages load at start lands in one common chunk; it is
        // called "shared" (script and style sheet), which each document preloads.
        chunkFileNames: (chunk) => (sharedChunk.claims(chunk) ? "assets/shared-[hash].js" : "assets/[name]-[hash].js"),
        assetFileNames: (asset) => (sharedChunk.ownsSheet(asset.names) ? "assets/shared-[hash][extname]" : "assets/[name]-[hash][extname]"),
      },
    },
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
