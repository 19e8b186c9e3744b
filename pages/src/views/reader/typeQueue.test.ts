import { describe, expect, it, vi } from "vitest";
import { createTypeQueue, kShapeKeepMs, shapeStands } from "./typeQueue";
import type { Shape, TypeOp } from "./typeSteps";

const shape = (kind: string): Shape => ({ kind, state: "open", in_progress: false, considered: false, moved_to: null });
const kind: TypeOp = { op: "kind", kind: "action" };
const state: TypeOp = { op: "state", state: "open" };

describe("the type queue", () => {
  it("runs presses one after another and stops a press at its first failure, whose shape goes", async () => {
    const ran: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const queue = createTypeQueue(async (id, op) => {
      if (ran.length === 0) await gate;
      ran.push(`${id} ${op.op}`);
      return op.op !== "state";
    });
    void queue.push("a", 1, [kind, state, { op: "progress", inProgress: true }], shape("action"));
    void queue.push("b", 3, [kind], shape("action"));
    expect(shapeStands(queue.store.getState(), "a", 7)?.kind).toBe("action");
    release();
    await queue.idle();
    expect(ran).toEqual(["a kind", "a state", "b kind"]);
    expect(queue.store.getState().shapes.a).toBeUndefined();
  });

  it("keeps a shape over the stored thought until the window shows every command stored", async () => {
    vi.useFakeTimers();
    const queue = createTypeQueue(async () => true);
    await queue.push("a", 4, [kind], shape("action"));
    // Planned while the window still showed revision 4: it builds on the first press.
    await queue.push("a", 4, [state, kind], shape("insight"));
    const s = queue.store.getState();
    expect(s.busy).toBe(false);
    expect(shapeStands(s, "a", 5)?.kind).toBe("insight");
    expect(shapeStands(s, "a", 7)).toBeUndefined();
    vi.advanceTimersByTime(kShapeKeepMs);
    expect(queue.store.getState().shapes).toEqual({});
    vi.useRealTimers();
  });
});
