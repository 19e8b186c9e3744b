import { describe, expect, it } from "vitest";
import type { ChangeEvent } from "../../frame/changes/changeTypes";
import { eventsFromChanges } from "./eventsFromChanges";

const change = (entity: string, op: ChangeEvent["op"], id: string, extra: Partial<ChangeEvent> = {}): ChangeEvent => ({
  entity,
  op,
  id,
  context_id: "c1",
  parent_id: null,
  ends: [],
  ...extra,
});
const end = (entity: string, id: string) => ({ entity, id, context_id: "c1" });
const link = (a: string, b: string) => change("link", "created", "l1", { ends: [end(a, "x"), end(b, "y")] });
const kinds = (events: ChangeEvent[], deleted = new Set<string>()) =>
  eventsFromChanges(events, deleted).map((e) => (e.kind === "added" ? `added${e.below ? " below" : ""}` : e.kind));

describe("eventsFromChanges", () => {
  it.each([
    ["a thought captured into a context", [change("entry", "created", "t1")], ["added"]],
    ["a thought beneath another", [change("entry", "created", "t1", { parent_id: "t0" })], ["added below"]],
    ["an answer", [change("entry", "created", "t1"), link("entry", "entry"), change("entry", "updated", "q1")], ["answered"]],
    ["a kind or state changed", [change("entry", "updated", "t1")], ["edited"]],
    ["a capture filed into a context", [link("capture", "context"), change("capture", "updated", "k1")], ["filed"]],
    ["a capture filed as a thought", [change("entry", "created", "t1"), link("entry", "capture")], ["filed"]],
    ["a capture into the Inbox", [change("capture", "created", "k1")], ["inbox-captured"]],
    ["a checkpoint", [change("checkpoint", "created", "p1"), change("context", "updated", "c1")], ["checkpoint"]],
    ["a new notebook", [change("exploration", "created", "n1"), change("exploration_note", "created", "o1")], ["notebook-saved"]],
    ["a notebook renamed", [change("exploration", "updated", "n1")], []],
    ["a link between a thought and a notebook", [link("entry", "exploration")], []],
    ["an edit in a deleting batch", [change("entry", "deleted", "t1"), change("entry", "updated", "t2")], ["deleted"]],
    ["an edit in a creating batch", [change("entry", "created", "t1"), change("entry", "updated", "t2")], ["added"]],
  ])("%s", (_, events, expected) => {
    expect(kinds(events)).toEqual(expected);
  });

  it("gives deleted, then restored when the same thought comes back", () => {
    const deleted = new Set<string>();
    expect(kinds([change("entry", "deleted", "t1"), change("entry", "deleted", "t2")], deleted)).toEqual(["deleted"]);
    expect(kinds([change("entry", "updated", "t1")], deleted)).toEqual(["restored"]);
    // Restored once; a later write to it is an edit again.
    expect(kinds([change("entry", "updated", "t1")], deleted)).toEqual(["edited"]);
    expect([...deleted]).toEqual(["t2"]);
  });

  it("handles a batch of 500 events", () => {
    const events = Array.from({ length: 500 }, (_, i) => change("entry", i % 2 ? "updated" : "deleted", `t${i}`));
    const deleted = new Set<string>();
    expect(kinds(events, deleted)).toEqual(["deleted"]);
    expect(deleted.size).toBe(250);
  });
});
