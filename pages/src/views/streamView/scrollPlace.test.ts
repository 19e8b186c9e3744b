// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { measurePlace } from "./scrollPlace";

// A box at the page's top holding items of 30 px one under another, scrolled by `scrolled` px.
function boxOf(count: number, scrolled: number) {
  const box = document.createElement("div");
  const items = Array.from({ length: count }, (_, i) => ({ key: `thought:t${i}`, cursor: `${i}:t${i}` }));
  box.append(document.createElement("div"));
  items.forEach((it, i) => {
    const el = document.createElement("div");
    el.setAttribute("data-item-key", it.key);
    const top = i * 30 - scrolled;
    el.getBoundingClientRect = () => ({ top, bottom: top + 30 }) as DOMRect;
    box.append(el);
  });
  box.getBoundingClientRect = () => ({ top: 0, bottom: 600 }) as DOMRect;
  return { box, items };
}

describe("the reading place", () => {
  it.each([
    [0, "thought:t0", 0],
    [29, "thought:t0", -29],
    [30, "thought:t1", 0],
    [1000, "thought:t33", -10],
    [2969, "thought:t98", -29],
  ])("scrolled by %i px is the first item reaching below the top", (scrolled, key, offset) => {
    const { box, items } = boxOf(100, scrolled);
    expect(measurePlace(box, items, false)).toMatchObject({ key, offset, cursor: items.find((i) => i.key === key)!.cursor });
  });

  it("is nothing when every item lies above the top or none is drawn", () => {
    const { box, items } = boxOf(10, 300);
    expect(measurePlace(box, items, false)).toBeNull();
    expect(measurePlace(document.createElement("div"), items, false)).toBeNull();
  });
});
