// The pages' dependency rules (.dependency-cruiser.cjs) run on a small tree laid out like
// src/: the tree passes as it is, and each planted import breaks the rule it should.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const pagesDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const cruiser = join(pagesDir, "node_modules/dependency-cruiser/bin/dependency-cruise.mjs");
const config = join(pagesDir, ".dependency-cruiser.cjs");

const tsconfig = JSON.stringify({
  compilerOptions: { module: "ESNext", moduleResolution: "bundler", strict: true, verbatimModuleSyntax: true, jsx: "react-jsx" },
  include: ["src"],
});

// Two frame modules, two views (the Archive reaching the Inbox through its index) and the root.
const tree = {
  "src/frame/store.ts": "export const store = { count: 1 };\n",
  "src/frame/feed.ts": 'import { store } from "./store";\nexport const feed = () => store.count;\n',
  "src/views/inbox/index.ts": 'export { inboxRows } from "./inboxRows";\n',
  "src/views/inbox/inboxRows.ts": 'import { feed } from "../../frame/feed";\nexport const inboxRows = () => [feed()];\n',
  "src/views/archive/index.ts": 'import { inboxRows } from "../inbox";\nexport const archiveRows = () => inboxRows();\n',
  "src/root/App.ts": 'import { feed } from "../frame/feed";\nimport { archiveRows } from "../views/archive";\nexport const app = () => [feed(), archiveRows()];\n',
};

const cases = [
  { name: "the tree as laid out", plant: {}, broken: [] },
  {
    name: "a cycle between two frame modules",
    plant: { "src/frame/store.ts": 'import { feed } from "./feed";\nexport const store = { count: 1, feed };\n' },
    broken: ["no-cycle"],
  },
  {
    name: "a cycle made of a type import",
    plant: { "src/frame/store.ts": 'import type { feed } from "./feed";\nexport const store = { count: 1 };\nexport type Feed = typeof feed;\n' },
    broken: ["no-cycle"],
  },
  {
    name: "a cycle through two views' index files",
    plant: { "src/views/inbox/inboxRows.ts": 'import { archiveRows } from "../archive";\nexport const inboxRows = () => [archiveRows];\n' },
    broken: ["no-cycle"],
  },
  {
    name: "the frame importing a view",
    plant: { "src/frame/registry.ts": 'import { inboxRows } from "../views/inbox";\nexport const registry = [inboxRows];\n' },
    broken: ["frame-imports-no-view"],
  },
  {
    name: "the frame importing a view's inner file",
    plant: { "src/frame/registry.ts": 'import { inboxRows } from "../views/inbox/inboxRows";\nexport const registry = [inboxRows];\n' },
    broken: ["frame-imports-no-view"],
  },
  {
    name: "the frame importing the root",
    plant: { "src/frame/registry.ts": 'import { app } from "../root/App";\nexport const registry = [app];\n' },
    broken: ["frame-imports-no-view"],
  },
  {
    name: "a view importing another view's inner file",
    plant: { "src/views/archive/index.ts": 'import { inboxRows } from "../inbox/inboxRows";\nexport const archiveRows = () => inboxRows();\n' },
    broken: ["views-meet-through-index"],
  },
  {
    name: "a view importing the root",
    plant: { "src/views/inbox/start.ts": 'import { app } from "../../root/App";\nexport const start = () => app();\n' },
    broken: ["views-import-no-root"],
  },
  {
    name: "a frame test using a view as its fixture",
    plant: { "src/frame/feed.test.ts": 'import { inboxRows } from "../views/inbox";\nexport const rows = inboxRows();\n' },
    broken: [],
  },
];

/**
 * Runs the cruiser as the test suite does on `files`; gives the names of the rules it reports
 * broken, each once, sorted, after checking that it read every file and failed exactly then.
 */
function brokenRules(files) {
  const dir = mkdtempSync(join(tmpdir(), "pages-deps-"));
  try {
    writeFileSync(join(dir, "tsconfig.json"), tsconfig);
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(dirname(join(dir, path)), { recursive: true });
      writeFileSync(join(dir, path), text);
    }
    const run = spawnSync(process.execPath, [cruiser, "--config", config, "--output-type", "err", "src"], { cwd: dir, encoding: "utf8" });
    const report = run.stdout + run.stderr;
    assert.match(report, new RegExp(`\\b${Object.keys(files).length} modules\\b`), `every file of the tree is read: ${report}`);
    const broken = [...new Set([...report.matchAll(/^\s*error (\S+):/gm)].map((m) => m[1]))].sort();
    assert.equal(run.status !== 0, broken.length > 0, `the run fails exactly when a rule is broken: ${report}`);
    return broken;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

for (const c of cases) {
  test(c.name, () => {
    assert.deepEqual(brokenRules({ ...tree, ...c.plant }), c.broken);
  });
}
