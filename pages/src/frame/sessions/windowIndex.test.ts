import { describe, expect, it } from "vitest";
import { entry, link } from "../stream/fixtures";
import { linkedEntryIds } from "../stream/streamWindow";
import type { StreamWindow } from "../stream/types";
import { windowIndex } from "./windowIndex";

describe("window index", () => {
  it("answers as the window's own link walk does", () => {
    const win: StreamWindow = {
      entries: ["a", "b", "c", "d"].map((id, i) => entry(id, i + 1)),
      links: [link("l1", "a", "b"), link("l2", "c", "a"), link("l3", "a", "x"), link("l4", "b", "a"), link("l5", "d", "d")],
      older: false,
      newer: false,
      flat: false,
    };
    const index = windowIndex(win);
    for (const id of ["a", "b", "c", "d", "x", "none"]) expect(index.linked(id)).toEqual(linkedEntryIds(win, id));
    expect(["a", "x"].map(index.has)).toEqual([true, false]);
    expect(windowIndex(win)).toBe(index);
  });
});
