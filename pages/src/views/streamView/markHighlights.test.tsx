// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { PageHighlight } from "../../frame/stream/highlightSegments";
import { loadMarkdownPipeline } from "./markdownLoader";
import { MarkdownView } from "./MarkdownView";
import { PlainBody } from "./ThoughtText";
import { sourceOffsetAt } from "./sourceOffset";

afterEach(cleanup);

const sample = [
  "# Plan for the **orchard** 🍎 trip",
  "",
  "First line of a paragraph",
  "second line after a break, with `inline code` and an *accent*.",
  "",
  "- pick the 🍐 pears",
  "- ask Wendell Orr &amp; co",
  "",
  "| fruit | crates |",
  "| --- | --- |",
  "| plums | 12 |",
  "",
  "```python",
  "print('not highlightable')",
  "```",
  "",
  "Last words \\*escaped\\*.",
].join("\n");

function renderBody(body: string, highlights: PageHighlight[] = []) {
  const { container } = render(<MarkdownView text={body} entryId="t1" highlights={highlights} />);
  return container.querySelector("[data-hl-root]")!;
}

/** The text node and offset inside it where `needle` starts (or ends), searching the rendered text. */
function domPosition(root: Element, needle: string, atEnd = false): [Node, number] {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const at = n.textContent!.indexOf(needle);
    if (at >= 0) return [n, at + (atEnd ? needle.length : 0)];
  }
  throw new Error("not rendered: " + needle);
}

// The renderer's chunk, in before the first body is drawn.
beforeAll(() => loadMarkdownPipeline());

describe("markHighlights and sourceOffsetAt", () => {
  it("wraps exact pieces in spans whose text is the very stretch of the body", () => {
    const root = renderBody(sample);
    const spans = [...root.querySelectorAll("[data-so]")];
    expect(spans.length).toBeGreaterThan(10);
    for (const span of spans) {
      if (span.getAttribute("data-sx") !== "1") continue;
      const so = Number(span.getAttribute("data-so"));
      const sl = Number(span.getAttribute("data-sl"));
      expect(span.textContent).toBe(sample.slice(so, so + sl));
    }
    // Code blocks are never wrapped.
    expect(root.querySelector("pre [data-so]")).toBeNull();
  });

  it.each([
    "orchard",
    "🍎 trip",
    "second line after",
    "inline code",
    "accent",
    "🍐 pears",
    "plums",
    "12",
  ])("maps %j back to its offsets in the body", (needle) => {
    const root = renderBody(sample);
    const [sn, so] = domPosition(root, needle);
    const [en, eo] = domPosition(root, needle, true);
    const start = sample.indexOf(needle);
    expect(sourceOffsetAt(root, sn, so, "start")).toBe(start);
    expect(sourceOffsetAt(root, en, eo, "end")).toBe(start + needle.length);
  });

  it("takes a piece whose text differs from its source whole, and marks it only when covered whole", () => {
    const stretch = "ask Wendell Orr &amp; co";
    const at = sample.indexOf(stretch);
    const root = renderBody(sample);
    const [n, o] = domPosition(root, "Wendell");
    const span = (n.parentElement as Element).closest("[data-so]")!;
    expect([span.getAttribute("data-so"), span.getAttribute("data-sl"), span.getAttribute("data-sx")]).toEqual([
      String(at),
      String(stretch.length),
      "0",
    ]);
    expect(sourceOffsetAt(root, n, o, "start")).toBe(at);
    expect(sourceOffsetAt(root, n, o + 3, "end")).toBe(at + stretch.length);
    cleanup();
    const part = renderBody(sample, [{ id: "p", start: at, end: at + 5, color: "blue", resolved: true }]);
    expect(part.querySelector("mark")).toBeNull();
    cleanup();
    const whole = renderBody(sample, [{ id: "w", start: at - 2, end: at + stretch.length, color: "blue", resolved: true }]);
    expect(whole.querySelector("mark[data-hl='w']")!.textContent).toBe("ask Wendell Orr & co");
  });

  it("snaps a position between two blocks to the nearest source span inward", () => {
    const root = renderBody(sample);
    // Between the heading and the paragraph: the next span for a start, the previous for an end.
    const paragraph = root.querySelector("p")!;
    expect(sourceOffsetAt(root, paragraph.parentNode!, [...paragraph.parentNode!.childNodes].indexOf(paragraph), "start")).toBe(
      sample.indexOf("First line"),
    );
    expect(sourceOffsetAt(root, paragraph.parentNode!, [...paragraph.parentNode!.childNodes].indexOf(paragraph), "end")).toBe(
      sample.indexOf(" trip") + " trip".length,
    );
  });

  it("keeps each line of a paragraph highlightable at its own offset", () => {
    const root = renderBody(sample);
    expect(root.querySelectorAll("p br").length).toBeGreaterThan(0);
    const [n, o] = domPosition(root, "second line");
    expect(sourceOffsetAt(root, n, o, "start")).toBe(sample.indexOf("second line"));
  });

  it("draws a highlight across two paragraphs as marks carrying the whole span", () => {
    const start = sample.indexOf("paragraph");
    const end = sample.indexOf("after a break");
    const root = renderBody(sample, [{ id: "h1", start, end, color: "green", resolved: true, created_at: 1 }]);
    const marks = [...root.querySelectorAll("mark[data-hl='h1']")];
    expect(marks.length).toBe(2);
    expect(marks.map((m) => m.textContent).join("\n")).toBe(sample.slice(start, end));
    for (const m of marks) {
      expect(m.className).toBe("mor-hl mor-hl-green");
      expect(m.getAttribute("data-hs")).toBe(String(start));
      expect(m.getAttribute("data-he")).toBe(String(end));
    }
  });

  it("never draws an unresolved highlight", () => {
    const root = renderBody(sample, [{ id: "u", start: 0, end: 20, color: "pink", resolved: false }]);
    expect(root.querySelector("mark")).toBeNull();
  });

  it("marks a plain body piece by piece around its web address", () => {
    const body = "see https://example.test/x now";
    const { container } = render(
      <PlainBody entryId="p" body={body} highlights={[{ id: "h", start: 0, end: 8, color: "blue", resolved: true }]} />,
    );
    const root = container.querySelector("[data-hl-root]")!;
    expect(root.querySelector("a")!.getAttribute("href")).toBe("https://example.test/x");
    expect([...root.querySelectorAll("mark")].map((m) => m.textContent).join("")).toBe("see http");
    const [n, o] = domPosition(root, "now");
    expect(sourceOffsetAt(root, n, o, "start")).toBe(body.indexOf("now"));
  });
});

describe("what a thought's Markdown never becomes", () => {
  it.each([
    ["block HTML", "<img src=x onerror=alert(1)>\n\nafter", "<img src=x onerror=alert(1)>"],
    ["inline HTML", "some **bold** and <b onclick=alert(1)>click</b> here", "<b onclick=alert(1)>"],
    ["a script", "*x* <script>alert(1)</script>", "<script>"],
  ])("%s stays literal text", (_name, body, literal) => {
    const root = renderBody(body);
    expect(root.querySelector("img, b, script, [onerror], [onclick]")).toBeNull();
    expect(root.textContent).toContain(literal);
  });

  it("shows a script link and a link with a password as text, an image as a link that loads nothing", () => {
    const root = renderBody(
      "[run](javascript:alert(1)) [box](https://u:p@example.test/) [ok](https://example.test/a) ![a cat](https://example.test/c.png) ![](https://example.test/d.png)",
    );
    const links = [...root.querySelectorAll("a")];
    expect(links.map((a) => [a.textContent, a.getAttribute("href")])).toEqual([
      ["ok", "https://example.test/a"],
      ["Image: a cat", "https://example.test/c.png"],
      ["Image: image", "https://example.test/d.png"],
    ]);
    expect(root.querySelector("img")).toBeNull();
    expect(root.textContent).toContain("run");
    expect(root.textContent).toContain("box");
  });

  it("turns an indented block into a paragraph, not code, and shifts headings three levels down", () => {
    const root = renderBody("# Top\n\n## Second\n\n    four spaces in");
    expect(root.querySelector("pre")).toBeNull();
    expect([...root.querySelectorAll("h4, h5, h6")].map((h) => h.tagName)).toEqual(["H4", "H5"]);
  });
});
