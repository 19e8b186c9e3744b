// Builds library_floor_page.tsx with the pages' own bundler and packages into OUTDIR
// (index.html and its assets), for bare_webkit_page --pages OUTDIR.
// Run: node bench/library_floor_build.mjs OUTDIR   (desktop_bench.py runs it)
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const pagesDir = join(resolve(here, ".."), "pages");
const fromPackages = (name) => pathToFileURL(createRequire(join(pagesDir, "package.json")).resolve(name)).href;
const vite = await import(fromPackages("vite"));
const { default: react } = await import(fromPackages("@vitejs/plugin-react"));

// The pages' own build settings that shape what the libraries weigh: the dock's sheet
// without the rules of the themes it ships, and scripts written in ASCII.
const { config: pages } = await vite.loadConfigFromFile(
  { command: "build", mode: "production" },
  join(pagesDir, "vite.config.ts"),
  pagesDir,
  "silent",
);

const outDir = process.argv[2];
if (!outDir) {
  console.error("usage: node bench/library_floor_build.mjs OUTDIR");
  process.exit(2);
}
const root = mkdtempSync(join(tmpdir(), "library-floor-"));
try {
  copyFileSync(join(here, "library_floor_page.tsx"), join(root, "page.tsx"));
  // The frame's layout in a few rules of its own: the pages' style sheets are ours, not the libraries'.
  writeFileSync(
    join(root, "index.html"),
    '<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>Library floor</title>' +
      '<script type="module" src="./page.tsx"></script>' +
      "<style>body{margin:0;font:14px sans-serif;background:#f4f1ea}.frame{display:flex;height:100vh}" +
      ".rail{display:flex;flex-direction:column;width:76px}.list{width:270px}main{flex:1}.dock{height:100%}</style>" +
      '</head><body><div id="root"></div></body></html>\n',
  );
  await vite.build({
    configFile: false,
    root,
    base: "/",
    logLevel: "warn",
    plugins: [react()],
    css: { postcss: { plugins: pages.css.postcss.plugins } },
    mode: "production",
    resolve: {
      alias: {
        // The page sits outside the pages and finds its packages through them.
        react: join(pagesDir, "node_modules/react"),
        "react-dom": join(pagesDir, "node_modules/react-dom"),
        dockview: join(pagesDir, "node_modules/dockview"),
      },
    },
    build: {
      outDir: resolve(outDir),
      emptyOutDir: true,
      minify: true,
      chunkSizeWarningLimit: 2048,
      rolldownOptions: { output: { charset: pages.build.rolldownOptions.output.charset } },
    },
  });
} finally {
  rmSync(root, { recursive: true, force: true });
}
