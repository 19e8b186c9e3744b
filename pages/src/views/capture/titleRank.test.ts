import { describe, expect, it } from "vitest";
import { rankByTitle, titleRank } from "./titleRank";

describe("titleRank", () => {
  it.each([
    { query: "", title: "Kiln repairs", rank: 0 },
    { query: "  ", title: "Kiln repairs", rank: 0 },
    { query: "kiln repairs", title: "Kiln Repairs", rank: 0 },
    { query: " KILN ", title: "kiln", rank: 0 },
    { query: "kil", title: "Kiln repairs", rank: 1 },
    { query: "rep", title: "Kiln repairs", rank: 2 },
    { query: "rep", title: "Kiln (repairs)", rank: 2 },
    { query: "pair", title: "Kiln repairs", rank: 3 },
    // A later occurrence at a word's start counts even when an earlier one is inside a word.
    { query: "air", title: "Repair the air vent", rank: 2 },
    // Accented letters and digits are word characters; a combining mark too.
    { query: "tude", title: "Étude", rank: 3 },
    { query: "2", title: "Batch 12", rank: 3 },
    { query: "ber", title: "e\u0301ber", rank: 3 },
    { query: "glaze", title: "Kiln repairs", rank: null },
  ])("$query in $title ranks $rank", ({ query, title, rank }) => {
    expect(titleRank(query, title)).toBe(rank);
  });
});

describe("rankByTitle", () => {
  it("orders by rank 0 to 3, keeps the earlier order among equals and leaves out what does not match", () => {
    const titles = ["Repaint the shed", "Old paint", "Paint", "Paint swatches", "Tile grout", "Oil painting", "Paint"];
    expect(rankByTitle(titles, "paint", (t) => t)).toEqual([
      "Paint",
      "Paint",
      "Paint swatches",
      "Old paint",
      "Oil painting",
      "Repaint the shed",
    ]);
  });
});
