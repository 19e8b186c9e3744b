// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { loadMarkdownPipeline } from "./markdownLoader";
import { MarkdownView } from "./MarkdownView";
import { readSelection, toolbarPlace } from "./selectionTarget";

afterEach(cleanup);

const body = "First paragraph here.\n\nSecond one, with more words.\n\n```\ncode block\n```";

function textNode(root: Element, needle: string): [Node, number] {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const at = n.textContent!.indexOf(needle);
    if (at >= 0) return [n, at];
  }
  throw new Error(needle);
}

function select(a: [Node, number], b: [Node, number]): Selection {
  const sel = window.getSelection()!;
  const range = document.createRange();
  range.setStart(a[0], a[1]);
  range.setEnd(b[0], b[1]);
  sel.removeAllRanges();
  sel.addRange(range);
  return sel;
}

// The renderer's chunk, in before the first body is drawn.
beforeAll(() => loadMarkdownPipeline());

describe("reading a selection for the highlighter", () => {
  it("turns a selection across two paragraphs into one body span", () => {
    const { container } = render(
      <div>
        <MarkdownView entryId="t1" text={body} highlights={[]} />
      </div>,
    );
    const root = container.querySelector("[data-hl-root]")!;
    const state = readSelection(select(textNode(root, "paragraph"), textNode(root, "with")), 1000);
    expect(state).toMatchObject({ entryId: "t1", start: body.indexOf("paragraph"), end: body.indexOf("with"), over: [] });
  });

  it("shows nothing for a selection into a code block or across two thoughts", () => {
    const { container } = render(
      <div>
        <MarkdownView entryId="t1" text={body} highlights={[]} />
        <MarkdownView entryId="t2" text="Another thought" highlights={[]} />
      </div>,
    );
    const [one, two] = container.querySelectorAll("[data-hl-root]");
    expect(readSelection(select(textNode(one, "Second"), textNode(one, "code block")), 1000)).toBeNull();
    expect(readSelection(select(textNode(one, "Second"), textNode(two, "thought")), 1000)).toBeNull();
  });

  it("gives a clicked highlight's whole span and id", () => {
    const start = body.indexOf("Second");
    const { container } = render(
      <MarkdownView entryId="t1" text={body} highlights={[{ id: "h9", start, end: start + 10, color: "pink", resolved: true }]} />,
    );
    const mark = container.querySelector("mark")!;
    const sel = select([mark.firstChild!, 2], [mark.firstChild!, 2]);
    expect(readSelection(sel, 1000)).toMatchObject({ entryId: "t1", start, end: start + 10, over: ["h9"] });
  });
});

describe("toolbarPlace", () => {
  it("sits above the selection, or below near the top, kept inside the window", () => {
    expect(toolbarPlace({ top: 100, bottom: 120, left: 300, right: 400 }, 1000)).toEqual({ top: 60, left: 252 });
    expect(toolbarPlace({ top: 30, bottom: 50, left: 0, right: 20 }, 1000)).toEqual({ top: 58, left: 8 });
    expect(toolbarPlace({ top: 100, bottom: 120, left: 980, right: 1000 }, 1000)).toEqual({ top: 60, left: 796 });
  });
});
