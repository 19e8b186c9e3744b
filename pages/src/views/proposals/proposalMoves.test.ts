import { describe, expect, it } from "vitest";
import { kAtTheEnd, proposalMoves, type ArrangedSection } from "./proposalMoves";

// In display order:  a, b (b1, b2 (b2x)), c;  "o" names a parent that is not listed.
const sections: ArrangedSection[] = [
  { id: "a", parent_id: null },
  { id: "b", parent_id: null },
  { id: "b1", parent_id: "b" },
  { id: "b2", parent_id: "b" },
  { id: "b2x", parent_id: "b2" },
  { id: "c", parent_id: null },
  { id: "o", parent_id: "gone" },
];

describe("the moves offered for a section", () => {
  it.each([
    ["the first at the top level", "a", { down: { parent: null, index: 1 } }],
    [
      "one in the middle of the top level",
      "b",
      { up: { parent: null, index: 0 }, indent: { parent: "a", index: kAtTheEnd }, down: { parent: null, index: 2 } },
    ],
    ["the first child: down and out after its parent", "b1", { down: { parent: "b", index: 1 }, outdent: { parent: null, index: 2 } }],
    [
      "the last child",
      "b2",
      { up: { parent: "b", index: 0 }, indent: { parent: "b1", index: kAtTheEnd }, outdent: { parent: null, index: 2 } },
    ],
    ["an only grandchild: out after its parent among its parent's siblings", "b2x", { outdent: { parent: "b", index: 2 } }],
    ["a section whose parent is not listed is at the top level, last", "o", { up: { parent: null, index: 2 }, indent: { parent: "c", index: kAtTheEnd } }],
    ["an id that is not listed", "zz", {}],
  ])("%s", (_, id, moves) => {
    expect(proposalMoves(sections, id)).toEqual(moves);
  });

  it("at the end is the largest exact integer", () => {
    expect(kAtTheEnd).toBe(9007199254740991);
  });
});
