import { describe, expect, it, vi } from "vitest";
import type { LinkView } from "../../frame/stream/types";
import { linkChips } from "./linkChips";
import { advanceStep, stepOf } from "./thoughtSteps";

describe("the step toggle", () => {
  it("goes not started → in progress → done → not started, one command each", async () => {
    const commands = { setInProgress: vi.fn(async () => null), setState: vi.fn(async () => null) };
    const open = { state: "open", in_progress: false };
    expect(stepOf(open)).toBe("not_started");
    await advanceStep(commands, "a", stepOf(open));
    expect(commands.setInProgress).toHaveBeenLastCalledWith("a", true);
    await advanceStep(commands, "a", stepOf({ state: "open", in_progress: true }));
    expect(commands.setState).toHaveBeenLastCalledWith("a", "resolved");
    expect(stepOf({ state: "dropped", in_progress: false })).toBe("done");
    await advanceStep(commands, "a", "done");
    expect(commands.setState).toHaveBeenLastCalledWith("a", "open");
    expect(commands.setInProgress).toHaveBeenCalledTimes(1);
  });
});

const lv = (id: string, relation: string, from: [string, string, string], to: [string, string, string]): LinkView => ({
  link: { id, relation, from_type: from[0], from_id: from[1], to_type: to[0], to_id: to[1], note: null },
  from: { label: from[2] },
  to: { label: to[2] },
});

describe("link chips", () => {
  it("name the relation as seen from the thought and cut the other end's label at 44", () => {
    const long = "x".repeat(50);
    const chips = linkChips("me", [
      lv("1", "related", ["entry", "me", "Me"], ["context", "c", "Garden"]),
      lv("2", "evolved_from", ["entry", "o", long], ["entry", "me", "Me"]),
      lv("3", "derived_from", ["entry", "me", "Me"], ["capture", "k", "a note"]),
      lv("4", "answers", ["entry", "a", "A"], ["entry", "me", "Me"]),
      lv("5", "supersedes", ["entry", "me", "Me"], ["entry", "z", "Old"]),
    ]);
    expect(chips.map((c) => [c.relation, c.label])).toEqual([
      ["Related to", "Garden"],
      ["Evolved into", "x".repeat(44) + "…"],
      ["Captured", "a note"],
      ["Supersedes", "Old"],
    ]);
  });
});
