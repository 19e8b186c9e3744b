import { describe, expect, it } from "vitest";
import { looksLikeMarkdown, plainPieces } from "./markdownDetection";

describe("looksLikeMarkdown", () => {
  const cases: [string, boolean][] = [
    ["2*3*4 boxes in the van", false],
    ["a plain note\nwith two lines", false],
    ["snake_case_name stays plain", false],
    ["price is 5 * 3", false],
    ["see https://example.test/a_b_c", false],
    ["a #hashtag in the middle", false],
    ["**bold** start", true],
    ["**x", true],
    ["__y", true],
    ["an *emphasised* word", true],
    ["an _emphasised_ word", true],
    ["inline `code` here", true],
    ["~~gone~~", true],
    ["[a link](https://example.test)", true],
    ["![pic](https://example.test/p.png)", true],
    ["<https://example.test>", true],
    ["# Heading", true],
    ["text\n## Heading", true],
    ["> quoted", true],
    ["- item", true],
    ["1. first", true],
    ["2) second", true],
    ["```\ncode\n```", true],
    ["~~~\ncode", true],
    ["above\n---", true],
    ["* * *", true],
    ["Title\n===", true],
    ["| a | b |", true],
    ["a | b\n--|--", true],
  ];
  it.each(cases)("%j reads as Markdown: %s", (body, expected) => {
    expect(looksLikeMarkdown(body)).toBe(expected);
  });
});

describe("plainPieces", () => {
  it("links a web address up to a closing parenthesis, keeping every offset", () => {
    const body = "see (https://example.test/x) and http://a.test/b]c";
    const pieces = plainPieces(body);
    expect(pieces.filter((p) => p.url).map((p) => p.url)).toEqual(["https://example.test/x", "http://a.test/b"]);
    for (const p of pieces) expect(body.slice(p.from, p.from + p.text.length)).toBe(p.text);
    expect(pieces.map((p) => p.text).join("")).toBe(body);
  });
});
