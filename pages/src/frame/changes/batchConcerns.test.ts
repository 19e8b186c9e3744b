import { describe, expect, it } from "vitest";
import { batchConcerns } from "./batchConcerns";
import type { ChangeEvent } from "./changeTypes";

const event = (over: Partial<ChangeEvent>): ChangeEvent => ({
  entity: "entry",
  op: "created",
  id: null,
  context_id: null,
  parent_id: null,
  ends: [],
  ...over,
});

const loaded = (id: string) => id === "t1";

describe("batchConcerns", () => {
  it.each<[string, ChangeEvent, boolean]>([
    ["the context itself", event({ entity: "context", id: "c1" }), true],
    ["a context group", event({ entity: "context" }), true],
    ["a child context", event({ entity: "context", id: "c2", parent_id: "c1" }), true],
    ["another context", event({ entity: "context", id: "c2" }), false],
    ["a thought of it", event({ id: "t9", context_id: "c1" }), true],
    ["a loaded thought elsewhere", event({ id: "t1", context_id: "c2" }), true],
    ["another context's thought", event({ id: "t9", context_id: "c2" }), false],
    ["a ref group without context", event({ entity: "ref" }), true],
    ["a checkpoint group of another context", event({ entity: "checkpoint", context_id: "c2" }), false],
    ["a link group", event({ entity: "link" }), true],
    ["a link to it", event({ entity: "link", id: "l", ends: [{ entity: "context", id: "c1", context_id: null }] }), true],
    ["a link to a loaded thought", event({ entity: "link", id: "l", ends: [{ entity: "entry", id: "t1", context_id: "c9" }] }), true],
    ["a link elsewhere", event({ entity: "link", id: "l", ends: [{ entity: "entry", id: "t9", context_id: "c9" }] }), false],
    ["an updated note", event({ entity: "exploration_note", op: "updated" }), false],
    ["a notebook group", event({ entity: "exploration" }), true],
    ["a notebook item tied to it", event({ entity: "exploration_link", id: "x", ends: [{ entity: "entry", id: "t9", context_id: "c1" }] }), true],
    ["a notebook item elsewhere", event({ entity: "exploration_link", id: "x", ends: [{ entity: "entry", id: "t9", context_id: "c9" }] }), false],
    ["a capture", event({ entity: "capture", id: "q" }), false],
  ])("%s: %s", (_, change, expected) => {
    expect(batchConcerns([change], false, "c1", loaded)).toBe(expected);
  });

  it("an overflow always concerns it; nothing is loaded by default", () => {
    expect(batchConcerns([], true, "c1")).toBe(true);
    expect(batchConcerns([event({ id: "t1", context_id: "c2" })], false, "c1")).toBe(false);
  });
});
