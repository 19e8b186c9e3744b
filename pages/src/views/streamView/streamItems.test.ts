import { describe, expect, it } from "vitest";
import type { Entry } from "../../frame/stream/types";
import { buildStreamItems, dayLabel, groupItems, kNoItemFilter, type StreamCheckpoint, type StreamRef } from "./streamItems";

const MIN = 60_000;
const base = new Date(2026, 4, 12, 9, 0).getTime();

const entry = (id: string, at: number) => ({ id, created_at: at }) as Entry;
const file = (id: string, at: number, kind = "attachment") =>
  ({ id, kind, title: id, locator: "", mime: "image/png", size: 10, created_at: at }) as StreamRef;
const checkpoint = (id: string, at: number, kind = "manual"): StreamCheckpoint => ({ id, kind, note: null, created_at: at });

const flags = (items: ReturnType<typeof buildStreamItems>) =>
  groupItems(items).map((g, i) => [items[i].id, g.newDay, g.start, g.gap, g.separator]);

describe("groupItems", () => {
  it("keeps items 14 minutes apart together and starts a group with a rule at 15", () => {
    const items = buildStreamItems({
      roots: [entry("a", base), entry("b", base + 14 * MIN), entry("c", base + 29 * MIN)],
      older: false,
      newer: false,
      references: [],
      checkpoints: [],
      filter: kNoItemFilter,
    });
    expect(flags(items)).toEqual([
      ["a", true, true, false, false],
      ["b", false, false, false, false],
      ["c", false, true, true, true],
    ]);
  });

  it("starts a group without a rule after a checkpoint, which starts none itself", () => {
    const items = buildStreamItems({
      roots: [entry("a", base), entry("b", base + 2 * MIN)],
      older: false,
      newer: false,
      references: [],
      checkpoints: [checkpoint("k", base + MIN)],
      filter: kNoItemFilter,
    });
    expect(flags(items)).toEqual([
      ["a", true, true, false, false],
      ["k", false, false, false, false],
      ["b", false, true, true, false],
    ]);
  });

  it("gives the first item of a new day a day header and no gap", () => {
    const items = buildStreamItems({
      roots: [entry("a", base), entry("b", base + 24 * 60 * MIN)],
      older: false,
      newer: false,
      references: [],
      checkpoints: [],
      filter: kNoItemFilter,
    });
    expect(flags(items)[1]).toEqual(["b", true, true, false, false]);
  });
});

describe("buildStreamItems", () => {
  const roots = [entry("a", base + 10 * MIN), entry("b", base + 20 * MIN)];
  const references = [file("early", base), file("inside", base + 15 * MIN), file("link", base + 16 * MIN, "url")];
  const checkpoints = [checkpoint("auto", base + 12 * MIN, "auto"), checkpoint("mine", base + 13 * MIN)];

  it("shows attachments and checkpoints only within the window's span, never auto checkpoints", () => {
    const ids = buildStreamItems({ roots, older: true, newer: false, references, checkpoints, filter: kNoItemFilter }).map(
      (i) => i.key,
    );
    expect(ids).toEqual(["thought:a", "checkpoint:mine", "file:inside", "thought:b"]);
    const all = buildStreamItems({ roots, older: false, newer: false, references, checkpoints, filter: kNoItemFilter });
    expect(all.map((i) => i.id)).toEqual(["early", "a", "mine", "inside", "b"]);
  });

  it("with Files as the only filter shows every attachment and no thoughts; with any filter no checkpoint", () => {
    const onlyFiles = buildStreamItems({
      roots,
      older: true,
      newer: true,
      references,
      checkpoints,
      filter: { any: true, files: true, onlyFiles: true },
    });
    expect(onlyFiles.map((i) => i.id)).toEqual(["early", "inside"]);
    const questions = buildStreamItems({
      roots,
      older: true,
      newer: true,
      references,
      checkpoints,
      filter: { any: true, files: false, onlyFiles: false },
    });
    expect(questions.map((i) => i.id)).toEqual(["a", "b"]);
  });
});

describe("dayLabel", () => {
  it("names today, yesterday, and writes the year only for another year", () => {
    const now = new Date(2026, 4, 12, 18, 0).getTime();
    expect(dayLabel(base, now)).toBe("Today");
    expect(dayLabel(base - 24 * 60 * MIN, now)).toBe("Yesterday");
    expect(dayLabel(new Date(2026, 0, 3).getTime(), now)).not.toMatch(/2026/);
    expect(dayLabel(new Date(2025, 0, 3).getTime(), now)).toMatch(/2025/);
  });
});
