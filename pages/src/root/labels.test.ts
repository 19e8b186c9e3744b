import { describe, expect, it } from "vitest";
import { inboxBadge } from "./inboxBadge";
import { finishLabel, isMarkedKind, kindLabels, markKinds } from "../frame/shared/vocabulary";

describe("vocabulary", () => {
  it("finishLabel knows the two endings and nothing else", () => {
    expect(finishLabel("completed")?.label).toBe("Completed");
    expect(finishLabel("abandoned")?.hint).toBe("Dropped. Kept in Knowledge");
    for (const other of [null, undefined, "", "toString", "constructor", 3]) expect(finishLabel(other)).toBeNull();
  });

  it("every kind a mark gives is a marked kind; plain notes are not", () => {
    expect(markKinds.every(isMarkedKind)).toBe(true);
    expect(Object.keys(kindLabels).filter((k) => !isMarkedKind(k))).toEqual(["thought", "observation"]);
  });
});

describe("inboxBadge", () => {
  it.each([
    [0, null],
    [-1, null],
    [Number.NaN, null],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
    [120, "99+"],
  ])("%s reads %s", (count, text) => {
    expect(inboxBadge(count)).toBe(text);
  });
});
