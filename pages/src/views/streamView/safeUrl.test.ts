import { describe, expect, it } from "vitest";
import { safeUrl } from "./safeUrl";

describe("safeUrl", () => {
  const cases: [string, string | null][] = [
    ["https://example.test/page?q=1", "https://example.test/page?q=1"],
    ["http://example.test", "http://example.test/"],
    ["mailto:someone@example.test", "mailto:someone@example.test"],
    ["javascript:alert(1)", null],
    ["JavaScript:alert(1)", null],
    ["  javascript:alert(1)", null],
    ["data:text/html,<b>x</b>", null],
    ["vbscript:msgbox", null],
    ["file:///etc/passwd", null],
    ["https://user@example.test/", null],
    ["https://user:secret@example.test/", null],
    ["https://:secret@example.test/", null],
    ["http://", null],
    ["https:///path-only", "https://path-only/"],
    ["mailto:", null],
    ["/relative/path", null],
    ["#anchor", null],
    ["", null],
  ];
  it.each(cases)("%j gives %j", (input, expected) => {
    expect(safeUrl(input)).toBe(expected);
  });
});
