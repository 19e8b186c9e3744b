import { describe, expect, it } from "vitest";
import { changedFields, fieldChip, savedVersions, shownFields, type Revision } from "./historyModel";

const version = (id: string, data: Record<string, unknown>): Revision => ({ id, created_at: 1, data });

describe("the edit history's versions", () => {
  const versions = [
    version("v3", { title: "Bell tower", next_action: "ring", current_state: "", scratchpad: "", outcome: "", description: "", mood: "x" }),
    version("v2", { title: "Bell tower", next_action: "", current_state: "", scratchpad: "", outcome: "", description: "" }),
    version("v1", { title: "Belfry", next_action: "", current_state: "", scratchpad: "", outcome: "", description: "" }),
  ];

  it("names what each version changed against the older one, by label or key, and the oldest as created", () => {
    expect(versions.map((_, i) => changedFields(versions, i).map(fieldChip))).toEqual([["Next", "mood"], ["Title"], ["created"]]);
  });

  it("shows the six text fields that hold text, in their order, and none for an empty version", () => {
    const full = version("f", { description: "d", outcome: "o", title: "t", scratchpad: "s\nline", current_state: "c", next_action: "n" });
    expect(shownFields(full).map((f) => [f.label, f.text])).toEqual([
      ["Title", "t"],
      ["Next", "n"],
      ["State", "c"],
      ["Scratchpad", "s\nline"],
      ["Outcome", "o"],
      ["Description", "d"],
    ]);
    expect(shownFields(version("e", { title: "", finished: "completed" }))).toEqual([]);
  });

  it("counts versions with the same words for one and for many", () => {
    expect([savedVersions(1), savedVersions(2)]).toEqual(["1 saved versions", "2 saved versions"]);
  });
});
