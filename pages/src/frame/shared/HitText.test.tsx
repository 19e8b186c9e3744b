import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { HitText } from "./HitText";

describe("HitText", () => {
  it.each([
    ["", ""],
    ["plain", "<span>plain</span>"],
    ["«hit» after", "<mark>hit</mark><span> after</span>"],
    ["a «b» c", "<span>a </span><mark>b</mark><span> c</span>"],
    ["x «» y", "<span>x </span><mark></mark><span> y</span>"],
    ["«<b>»", "<mark>&lt;b&gt;</mark>"],
  ])("%j", (text, html) => {
    expect(renderToStaticMarkup(<HitText text={text} />)).toBe(html);
  });
});
