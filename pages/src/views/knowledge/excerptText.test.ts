import { describe, expect, it } from "vitest";
import { plainExcerpt } from "./excerptText";

describe("plainExcerpt", () => {
  it.each([
    ["a snippet's heading and list lines", "# «Foundations»\nLevel the ground\n- Dig 40 cm\n- Pour gravel…", "«Foundations» Level the ground Dig 40 cm Pour gravel…"],
    ["a snippet cut inside a heading line", "…## Shed «base»\n* [x] order posts", "…Shed «base» order posts"],
    ["numbered items and a quote", "1. «Measure» twice\n2) Cut once\n> Old saying", "«Measure» twice Cut once Old saying"],
    ["fences and rules are dropped", "```js\nlet «x» = 1\n```\n---\nDone", "let «x» = 1 Done"],
    ["emphasis, code and links keep their words", "Use **«treated»** posts, *never* _pine_, `M8` bolts and [the plan](https://plans.example/shed)", "Use «treated» posts, never pine, M8 bolts and the plan"],
    ["a pair cut by the snippet", "…the **«base» layer of ~~old", "…the «base» layer of old"],
    ["a dash in a found line stays", "40 cm - then «pour»", "40 cm - then «pour»"],
    ["words that only look like marks", "set «max_depth» to 2*3*4 and #5 costs 40. Then", "set «max_depth» to 2*3*4 and #5 costs 40. Then"],
    ["a piece found by meaning, its lines joined", "# Foundations Level the ground - Dig 40 cm - [ ] Pour gravel", "Foundations Level the ground Dig 40 cm Pour gravel"],
    ["plain text", "Check the hives weekly.", "Check the hives weekly."],
  ])("%s", (_case, excerpt, plain) => {
    expect(plainExcerpt(excerpt)).toBe(plain);
  });
});
