// Exports a vault whose thoughts, captures, notebook and titles hold text
// that Markdown would read as structure, parses every file with remark-parse
// and remark-gfm, and checks that the files still say what the vault holds:
// each list has the vault's items in order, each quote is there, no heading,
// rule, definition or HTML block appears that the vault lacks, and each
// item's text as the reader gives it is the stored text.
//   node read_as_markdown.mjs path/to/export_driver
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

const pages = process.env.MOR_PAGES_DIR ?? path.resolve(import.meta.dirname, '../../../../pages');
const load = (name) => import(pathToFileURL(path.join(pages, 'node_modules', name, 'index.js')).href);
const { unified } = await load('unified');
const { default: remarkParse } = await load('remark-parse');
const { default: remarkGfm } = await load('remark-gfm');
const { toString } = await load('mdast-util-to-string');

// `code`: the body is Markdown code, read back as one code block with this content.
const bodies = [
  { body: '---' },
  { body: '- - -' },
  { body: '***' },
  { body: '___' },
  { body: 'first\n---' },
  { body: 'first\n===' },
  { body: '[x]: https://example.org' },
  { body: 'see it\n[y]: https://example.org' },
  { body: '<div>' },
  { body: '```\nnever closed', code: 'never closed' },
  { body: '    four spaces in' },
  { body: '  two spaces in' },
  { body: '1)' },
  { body: '2. second' },
  { body: '> quote' },
  { body: '# heading' },
  { body: '* star' },
  { body: 'first\n+ plus' },
  { body: '[ ] no box' },
  { body: '<!-- hidden -->' },
  { body: 'fenced\n~~~\n---\n~~~', code: '---', before: 'fenced' },
  { body: '````\n```\n# inside\n````', code: '```\n# inside' },
];

// `reads`: the link text, where brackets become spaces; `heading`: the heading's
// text. A line break becomes a space in both; the rest stays.
const titles = [
  { title: 'Ends in ]', reads: 'Ends in  ', heading: 'Ends in ]' },
  { title: 'Two\nlines', reads: 'Two lines', heading: 'Two lines' },
  { title: 'Back \\', reads: 'Back \\', heading: 'Back \\' },
  { title: 'Hash #', reads: 'Hash #', heading: 'Hash #' },
  { title: '#', reads: '#', heading: '#' },
  { title: '---', reads: '---', heading: '---' },
];

const minute = (m) => 1767225600000 + 60000 * m;
const timeText = (m) => `2026-01-01 ${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')} UTC`;
const sql = (text) => `'${text.replaceAll("'", "''")}'`;

function seed() {
  const rows = [];
  const contexts = [
    ['ctx-bodies', 'Thought bodies', 900],
    ['ctx-actions', 'Action bodies', 800],
    ['ctx-questions', 'Question bodies', 700],
    ...titles.map((t, i) => [`ctx-title-${i}`, t.title, 600 - i]),
  ];
  rows.push(
    `INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ${contexts
      .map(([id, title, m]) => `(${sql(id)}, ${sql(title)}, ${minute(m)}, ${minute(0)}, 1)`)
      .join(', ')};`,
  );
  const entries = [];
  const links = [];
  bodies.forEach(({ body }, i) => {
    const at = 1 + i * 4;
    entries.push(`('b${i}', 'ctx-bodies', 'thought', ${sql(body)}, '', 'open', ${minute(at)}, NULL)`);
    entries.push(`('a${i}', 'ctx-actions', 'action', ${sql(body)}, ${sql(`why ${i}`)}, 'open', ${minute(at)}, NULL)`);
    entries.push(`('q${i}', 'ctx-questions', 'question', ${sql(body)}, '', 'open', ${minute(at)}, NULL)`);
    entries.push(`('r${i}', 'ctx-questions', 'thought', ${sql(body)}, '', 'open', ${minute(at + 1)}, NULL)`);
    entries.push(`('c${i}', 'ctx-questions', 'thought', ${sql(body)}, '', 'open', ${minute(at + 2)}, 'q${i}')`);
    links.push(`('l${i}', 'entry', 'r${i}', 'entry', 'q${i}', 'answers', ${minute(at + 3)}, 1)`);
  });
  rows.push(
    `INSERT INTO entries(id, context_id, kind, body, rationale, state, created_at, parent_id, updated_at) VALUES ${entries
      .map((e) => e.replace(/\)$/, ', 1)'))
      .join(',\n')};`,
  );
  rows.push(
    `INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES ${links.join(',\n')};`,
  );
  rows.push(
    `INSERT INTO captures(id, raw_text, created_at, updated_at) VALUES ${bodies
      .map(({ body }, i) => `('k${i}', ${sql(body)}, ${minute(100 + i)}, 1)`)
      .join(',\n')};`,
  );
  rows.push(`INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb', ${sql(titles[0].title)}, 1, 1);`);
  rows.push(
    `INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES ${bodies
      .map((_, i) => `('t${i}', 'nb', 'b${i}', 1, 1)`)
      .join(', ')};`,
  );
  rows.push(
    `INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, position, created_at, updated_at) VALUES
      ('n1', 'nb', NULL, ${sql(titles[1].title)}, ${sql(bodies[4].body)}, 0, 1, 1);`,
  );
  return rows.join('\n');
}

function exportVault() {
  const driver = process.argv[2];
  assert.ok(driver, 'usage: node read_as_markdown.mjs path/to/export_driver');
  const base = process.env.MOR_TEST_TMP ?? tmpdir();
  const folder = mkdtempSync(path.join(base, 'export-markdown-'));
  writeFileSync(path.join(folder, 'seed.sql'), seed());
  const run = spawnSync(driver, [path.join(folder, 'seed.sql'), folder], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return { folder, root: run.stdout.trim() };
}

const parser = unified().use(remarkParse).use(remarkGfm);
const parse = (text) => parser.runSync(parser.parse(text));

function nodesOf(tree, type) {
  const found = [];
  const walk = (node) => {
    if (node.type === type) found.push(node);
    for (const child of node.children ?? []) walk(child);
  };
  walk(tree);
  return found;
}

// HTML that stands as a block of its own; a tag inside a line's text is the text's own.
function htmlBlocks(tree) {
  const found = [];
  const walk = (node) => {
    for (const child of node.children ?? []) {
      if (child.type === 'html' && node.type !== 'paragraph' && node.type !== 'heading') found.push(child);
      walk(child);
    }
  };
  walk(tree);
  return found;
}

// What an item or a quote says itself: its blocks other than the lists nested in it.
function blockText(item) {
  return item.children
    .filter((c) => c.type !== 'list')
    .map((c) => toString(c))
    .join('\n');
}

function nested(item) {
  const lists = item.children.filter((c) => c.type === 'list');
  assert.ok(lists.length <= 1, 'one nested list at most');
  return lists[0]?.children ?? [];
}

// The text an item or quote holding this row should read as, around `before` and `after`.
function reads(row, before = '', after = '') {
  if (row.code === undefined) return before + row.body + after;
  return [(before + (row.before ?? '')).trim(), row.code, after.trim()].filter(Boolean).join('\n');
}

function codeCount(rows) {
  return rows.filter((r) => r.code !== undefined).length;
}

// The headings of a file, as depth and text.
const headings = (tree) => nodesOf(tree, 'heading').map((h) => `${h.depth} ${toString(h)}`);

function checkStructure(tree, file, { quotes = 0, code = 0 } = {}) {
  for (const type of ['thematicBreak', 'definition', 'footnoteDefinition', 'table'])
    assert.equal(nodesOf(tree, type).length, 0, `${file}: ${type}`);
  assert.equal(htmlBlocks(tree).length, 0, `${file}: HTML blocks`);
  assert.equal(nodesOf(tree, 'blockquote').length, quotes, `${file}: quotes`);
  assert.equal(nodesOf(tree, 'code').length, code, `${file}: code blocks`);
}

// The list right after the heading of this text.
function sectionList(tree, heading) {
  const at = tree.children.findIndex((n) => n.type === 'heading' && toString(n) === heading);
  assert.ok(at >= 0, `heading ${heading}`);
  const list = tree.children[at + 1];
  assert.equal(list?.type, 'list', `a list under ${heading}`);
  return list.children;
}

const { folder, root } = exportVault();
const read = (rel) => readFileSync(path.join(root, rel), 'utf8');
const files = new Map();
const fileOf = (rel) => {
  if (!files.has(rel)) files.set(rel, parse(read(rel)));
  return files.get(rel);
};
process.on('exit', () => rmSync(folder, { recursive: true, force: true }));

test('a thought keeps to its own item, reading as it was typed', () => {
  const tree = fileOf('contexts/thought-bodies.md');
  assert.deepEqual(headings(tree), ['1 Thought bodies', '2 Thoughts', '2 Notebooks']);
  checkStructure(tree, 'bodies.md', { code: codeCount(bodies) });
  const items = sectionList(tree, 'Thoughts');
  assert.equal(items.length, bodies.length);
  items.forEach((item, i) => {
    assert.equal(blockText(item), reads(bodies[i]), `thought ${i}`);
    assert.equal(item.checked, null, `thought ${i} is no task`);
    assert.equal(nested(item).length, 0, `thought ${i}`);
  });
});

test('an action keeps its box, its text and its reason beneath it', () => {
  const tree = fileOf('contexts/action-bodies.md');
  checkStructure(tree, 'actions.md', { code: codeCount(bodies) });
  const items = sectionList(tree, 'Actions');
  assert.equal(items.length, bodies.length);
  items.forEach((item, i) => {
    const row = bodies[i];
    // Before a fence the box has a line of its own, where it reads as text.
    if (/^ {0,3}(```|~~~)/.test(row.body)) {
      assert.equal(blockText(item), reads(row, '[ ]'), `action ${i}`);
    } else {
      assert.equal(item.checked, false, `action ${i} box`);
      assert.equal(blockText(item), reads(row), `action ${i}`);
    }
    assert.deepEqual(nested(item).map(blockText), [`Why: why ${i}`], `action ${i}`);
  });
});

test('a question keeps its answer and the thought beneath it, each in its own item', () => {
  const tree = fileOf('contexts/question-bodies.md');
  checkStructure(tree, 'questions.md', { code: 3 * codeCount(bodies) });
  const items = sectionList(tree, 'Questions');
  assert.equal(items.length, bodies.length);
  items.forEach((item, i) => {
    const row = bodies[i];
    const at = 1 + i * 4;
    assert.equal(blockText(item), reads(row), `question ${i}`);
    const inside = nested(item);
    assert.equal(inside.length, 2, `question ${i}`);
    assert.equal(blockText(inside[0]), reads(row, `Answer (${timeText(at + 1)}): `), `answer ${i}`);
    assert.equal(blockText(inside[1]), reads(row, '', ` (${timeText(at + 2)})`), `child ${i}`);
  });
});

test('each capture has its heading and a quote that reads as it was typed', () => {
  const tree = fileOf('captures.md');
  checkStructure(tree, 'captures.md', { quotes: bodies.length, code: codeCount(bodies) });
  const sections = tree.children.filter((n) => n.type === 'heading' && n.depth === 2);
  assert.equal(sections.length, bodies.length);
  const quotes = tree.children.filter((n) => n.type === 'blockquote');
  assert.equal(quotes.length, bodies.length);
  quotes.forEach((quote, i) => {
    const row = bodies[bodies.length - 1 - i]; // newest first
    assert.ok(quote.children.length > 0, `capture ${i}`);
    assert.equal(blockText(quote), reads(row), `capture ${i}`);
  });
});

test('the index holds one link per context and per notebook, titles on one line', () => {
  const tree = fileOf('README.md');
  assert.deepEqual(headings(tree), ['1 Moraine export', '2 Notebooks']);
  checkStructure(tree, 'README.md');
  const items = sectionList(tree, 'Moraine export');
  const expected = ['Thought bodies', 'Action bodies', 'Question bodies', ...titles.map((t) => t.reads)];
  assert.equal(items.length, expected.length);
  items.forEach((item, i) => {
    const links = nodesOf(item, 'link');
    assert.equal(links.length, 1, `context ${i}`);
    assert.equal(toString(links[0]), expected[i], `context ${i}`);
    assert.match(links[0].url, /^contexts\/[^/]+\.md$/);
    const file = decodeURIComponent(links[0].url);
    if (i >= 3) assert.deepEqual(headings(fileOf(file)), [`1 ${titles[i - 3].heading}`], file);
  });
  const books = sectionList(tree, 'Notebooks');
  assert.equal(books.length, 1);
  assert.equal(toString(nodesOf(books[0], 'link')[0]), titles[0].reads);
});

test('a notebook quotes each linked thought whole and keeps its note verbatim', () => {
  const dir = path.join(root, 'notebooks', readdirSync(path.join(root, 'notebooks'))[0]);
  const tree = parse(readFileSync(path.join(dir, 'about.md'), 'utf8'));
  assert.deepEqual(headings(tree), [`1 ${titles[0].heading}`, '2 Linked thoughts', '2 Notes']);
  checkStructure(tree, 'about.md', { quotes: bodies.length, code: codeCount(bodies) });
  const quotes = tree.children.filter((n) => n.type === 'blockquote');
  quotes.forEach((quote, i) => assert.equal(blockText(quote), reads(bodies[i]), `linked thought ${i}`));
  const notes = sectionList(tree, 'Notes');
  assert.equal(notes.length, 1);
  const link = nodesOf(notes[0], 'link')[0];
  assert.equal(toString(link), titles[1].reads);
  assert.equal(readFileSync(path.join(dir, decodeURIComponent(link.url)), 'utf8'), bodies[4].body);
});

test('every file the export builds ends with a line feed', () => {
  const built = ['README.md', 'captures.md', ...readdirSync(path.join(root, 'contexts')).map((f) => `contexts/${f}`)];
  for (const rel of built) assert.ok(read(rel).endsWith('\n'), rel);
});
