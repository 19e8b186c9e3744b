// Generates a corpus of address texts, parses each with Node's own URL and
// with the program's URL rules (the driver given as the argument), and
// compares the two. Exits 1 on any difference.
//   node compare_with_node.mjs path/to/url_parse_driver
import { spawnSync } from 'node:child_process';

const leads = ['', ' ', '\t', '\u0001', '\n ', '\u0000'];
const schemes = ['http', 'https', 'HTTP', 'HtTpS', 'ftp', 'ws', 'file', 'h', 'http+x', '', '1http', 'ht tp'];
const joins = ['://', ':', ':/', ':\\\\', ':///', ':\\/', '://\t', ':/\\/'];
const userinfos = ['', '@', 'u@', 'u:p@', ':@', ':p@', '@@', 'u@x@', '%40@', 'u:@', ':', 'a b@'];
const hosts = [
  'localhost', 'LOCALHOST', 'localhost.', 'example.com', 'EXAMPLE.com.', 'a..b', 'exa mple.com', 'ex%41mple.com',
  '%zz', '%', 'münchen.de', 'MÜNCHEN.DE', 'faß.de', 'xn--mnchen-3ya.de', 'xn--abc', 'xn--', 'a.xn--b', 'XN--MNCHEN-3YA.de',
  '\u00ad', 'a\u00adb', 'a\u200db', 'a\u200cb', '*.h', 'a"b', 'a<b', 'a^b', 'a|b', 'a%b', 'ß', '١٢٣.com', 'عربي.example',
  'עברית.il', 'a_b', '-ab-.c', 'ab--cd.e', 'ＥＸＡＭＰＬＥ.com', '\ufeffexample.com', 'example.com\u3002org', 'a\u0000b',
  'a%00b', 'a%20b', '%e2%98%83.example', '%ff.example', '☃.example', 'xn--n3h.example', 'a.b.c.d.e.f', 'a'.repeat(70),
  '127.0.0.1', '127.1', '0x7f.1', '0x7F.0.0.1', '0177.0.0.1', '2130706433', '4294967295', '4294967296', '256.0.0.1',
  '1.2.3.256', '1.2.3.4.5', '1.2.3.4.', '1.2.3.4..', '0x', '0x.0x.0', '09.1', '08', '0', '00', 'foo.1', 'foo.0x1',
  'foo.0x', 'foo.09', '1.foo', '%31%32%37.1', '10.0.0.0x1', '192.168.0.1', '0xffffffff', '0x100000000',
  '99999999999999999999', '1.256', '1.65536', '1.1.65536', '1.16777216', '0.0.0.0', '255.255.255.255', '224.0.0.1',
  '10.0x0.0.1', '0X1.0X2', '1..2', '.1.2.3', '１２７.０.０.１',
  '[::1]', '[::]', '[1:2:3:4:5:6:7:8]', '[1:2:3:4:5:6:7:8:9]', '[1::2::3]', '[::ffff:1.2.3.4]', '[::ffff:1.2.3.256]',
  '[::1.2.3]', '[1:2:3:4:5:6:1.2.3.4]', '[1:2:3:4:5:6:7:1.2.3.4]', '[::01.2.3.4]', '[fe80::1%25eth0]', '[FE80::ABCD]',
  '[0:0::0:0]', '[1:0:0:2:0:0:0:3]', '[1:0:0:0:2:0:0:3]', '[::1', '::1]', '[]', '[12345::]', '[:1]', '[1:]',
  '[::1]x', '[::ffff:10.0.0.5]', '[::ffff:0.0.0.0]', '[ff02::1]', '[fc00::1]', '[::7f00:1]', '[1::]', '[::1:2]',
  '[0:0:0:0:0:ffff:1.2.3.4]', '[1:2::3:4:5:6]', '[a:b:c:d:e:f:0:0]', '[::0.0.0.0]', '[::1.2.3.4.5]', '[1.2.3.4]',
  '[::1.2..3]', '[::ffff:01.2.3.4]', '[ 1::]', '[1::]:80', '[v1.x]',
];
const ports = ['', ':', ':0', ':80', ':443', ':8080', ':0080', ':00', ':65535', ':65536', ':99999999999', ':8a', ': 80',
  ':+80', ':1234', ':０'];
const paths = ['', '/', '/v1', '/v1/', '//', '/a/../b', '/a/./b', '/..', '/.', '/a/%2e%2E/b', '/a/.%2e', '/a/%2E',
  '\\a\\b', '/a b', '/ä', '/{}`"<>|^', '/%', '/%zz', '/a\u0000b', '/\u007f', '/a\u0085b', '/a/..\\b', '/a%2fb', '/😀',
  '/a/b/c/../../..', '/./.', '/%2e%2e/x', '/.../x', '/a\tb', "/a'b", '/a;b=c', '/[]', '/\u3000'];
const tails = ['', ' ', '\n', '?', '#', '?q#f', '?a?b', '#a?b', '?\u0000'];

// A small fixed generator, so that every run sees the same corpus.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const corpus = new Set();
for (const host of hosts)
  for (const scheme of ['http', 'https'])
    for (const port of ['', ':1234']) corpus.add(`${scheme}://${host}${port}/v1`);
const next = generator(47);
const pick = (list) => list[Math.floor(next() * list.length)];
while (corpus.size < 12000) {
  corpus.add(pick(leads) + pick(schemes) + pick(joins) + pick(userinfos) + pick(hosts) + pick(ports) + pick(paths) +
    pick(tails) + pick(leads));
}
// Mostly well-formed addresses, so that hosts and paths meet in many more valid URLs.
while (corpus.size < 16000) {
  corpus.add(pick(['http', 'https', 'HTTP']) + '://' + pick(hosts) + pick(['', ':8080', ':443', ':80', ':0080']) +
    pick(paths) + pick(paths) + pick(['', '/', '?', '#']));
}
// A valid address with a few characters that matter to a parser put in at random places.
const inserts = ['%', '.', '/', '\\', ':', '@', '[', ']', '#', '?', ' ', '\t', 'ä', '0', 'x', '%2e', '%41', '\u00ad',
  '\u3002', 'Ａ', '..', '0x', '%25', '\u0000', '::', '%2E%2E', 'xn--'];
const bases = ['http://example.com:8080/a/b', 'https://[::1]:443/v1', 'http://127.0.0.1/x/./y', 'https://a.b/c%2ed'];
while (corpus.size < 20000) {
  let text = pick(bases);
  const count = 1 + Math.floor(next() * 3);
  for (let k = 0; k < count; ++k) {
    const at = Math.floor(next() * (text.length + 1));
    text = text.slice(0, at) + pick(inserts) + text.slice(at);
  }
  corpus.add(text);
}
const inputs = [...corpus];

function nodeView(input) {
  let url;
  try {
    url = new URL(input);
  } catch {
    return { ok: false };
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return { ok: false, other_scheme: true };
  const beforeFragment = url.href.split('#')[0];
  return {
    ok: true,
    protocol: url.protocol,
    username: url.username !== '',
    password: url.password !== '',
    hostname: url.hostname,
    port: url.port,
    pathname: url.pathname,
    query: beforeFragment.includes('?'),
    fragment: url.href.includes('#'),
    origin: url.origin,
  };
}

const driver = process.argv[2];
if (!driver) {
  console.error('usage: node compare_with_node.mjs DRIVER');
  process.exit(2);
}
const run = spawnSync(driver, [], { input: inputs.map((s) => JSON.stringify(s)).join('\n') + '\n',
  maxBuffer: 256 * 1024 * 1024 });
if (run.status !== 0) {
  console.error(`the driver failed (${run.status}): ${run.stderr}`);
  process.exit(1);
}
const ours = run.stdout.toString().trimEnd().split('\n').map((line) => JSON.parse(line));
if (ours.length !== inputs.length) {
  console.error(`the driver answered ${ours.length} of ${inputs.length} inputs`);
  process.exit(1);
}

// Hosts where Node's parser departs from UTS #46, which the URL Standard's
// host parser calls with CheckBidi: a label of Arabic-Indic digits alone
// breaks the Bidi Rule (its first character is neither L, R nor AL), which
// Node does not check. Ours refuses these; the comparison expects that.
const nodeSkipsTheBidiRule = ['١٢٣.com'];

const fields = ['protocol', 'username', 'password', 'hostname', 'port', 'pathname', 'query', 'fragment', 'origin'];
let failed = 0;
let parsedByNode = 0;
let bidiRefusals = 0;
for (let i = 0; i < inputs.length; ++i) {
  const theirs = nodeView(inputs[i]);
  const mine = ours[i];
  let same;
  if (theirs.ok && nodeSkipsTheBidiRule.some((host) => inputs[i].includes(host))) {
    bidiRefusals += 1;
    same = !mine.ok && !mine.other_scheme;
  } else if (theirs.ok) {
    parsedByNode += 1;
    same = mine.ok && fields.every((f) => mine[f] === theirs[f]);
  } else if (theirs.other_scheme) {
    same = !mine.ok && mine.other_scheme;
  } else {
    // Node refuses it: ours refuses it too, or leaves a scheme other than http(s) unparsed.
    same = !mine.ok;
  }
  if (!same) {
    failed += 1;
    if (failed <= 25) console.log(`differs: ${JSON.stringify(inputs[i])}\n  node: ${JSON.stringify(theirs)}\n  ours: ${JSON.stringify(mine)}`);
  }
}
console.log(`${inputs.length} addresses, ${parsedByNode} of them http(s) URLs to Node, ` +
  `${bidiRefusals} refused by the Bidi Rule that Node skips`);
console.log(`${inputs.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
