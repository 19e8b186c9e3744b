import { describe, expect, it } from "vitest";
import { orderDocumentHead } from "../../../vite.config";

const heads = (html: string) =>
  /<head>([\s\S]*)<\/head>/
    .exec(html)![1]
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean);

const kCharset = '<meta charset="UTF-8" />';
const kViewport = '<meta name="viewport" content="width=device-width, initial-scale=1.0" />';
const kTitle = "<title>Moraine</title>";
const kScript = '<script type="module" crossorigin src="/assets/main-1.js"></script>';
const kPreload = '<link rel="modulepreload" crossorigin href="/assets/shared-2.js">';
const kShared = '<link rel="stylesheet" crossorigin href="/assets/shared-3.css">';
const kMain = '<link rel="stylesheet" crossorigin href="/assets/main-4.css">';

const doc = (...tags: string[]) =>
  `<!doctype html>\n<html lang="en" class="dark">\n  <head>\n${tags.map((t) => `    ${t}\n`).join("")}  </head>\n  <body>\n    <div id="root"></div>\n  </body>\n</html>\n`;

describe("orderDocumentHead", () => {
  const wanted = [kCharset, kViewport, kTitle, kScript, kPreload, kShared, kMain];
  it.each([
    ["already in order", wanted],
    ["sheets and preload before the script", [kCharset, kViewport, kTitle, kShared, kMain, kPreload, kScript]],
    ["title first, script before the viewport", [kTitle, kScript, kCharset, kShared, kViewport, kMain, kPreload]],
  ])("puts the head in document order: %s", (_name, tags) => {
    expect(heads(orderDocumentHead(doc(...tags)))).toEqual(wanted);
  });

  it("keeps the order of the style sheets and leaves the rest of the document alone", () => {
    const html = orderDocumentHead(doc(kMain, kTitle, kShared, kCharset));
    expect(heads(html)).toEqual([kCharset, kTitle, kMain, kShared]);
    expect(html.startsWith('<!doctype html>\n<html lang="en" class="dark">\n  <head>\n    <meta charset')).toBe(true);
    expect(html.endsWith('  </head>\n  <body>\n    <div id="root"></div>\n  </body>\n</html>\n')).toBe(true);
  });

  it("puts other elements last and keeps a script's content whole", () => {
    const other = '<link rel="icon" href="/icon.png">';
    const inline = '<script type="module">import "/a.js";\nconsole.log("<b>");</script>';
    expect(heads(orderDocumentHead(doc(other, kTitle, inline, kCharset)))).toEqual([
      kCharset,
      kTitle,
      '<script type="module">import "/a.js";',
      'console.log("<b>");</script>',
      other,
    ]);
  });

  it("returns a document without a head unchanged", () => {
    const html = "<html><body><p>no head</p></body></html>";
    expect(orderDocumentHead(html)).toBe(html);
  });
});
