import { describe, expect, it } from "vitest";
import { createTypeQueue } from "./typeQueue";
import type { Shape, TypeOp } from "./typeSteps";

const shape = (kind: string): Shape => ({ kind, state: "open", in_progress: false, considered: false, moved_to: null });

describe("the type queue", () => {
  it("runs presses one after another, stops a press at its first failure and then drops the expected shapes", async () => {
    const ran: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const queue = createTypeQueue(async (id, op) => {
      if (ran.length === 0) await gate;
      ran.push(`${id} ${op.op}`);
      return op.op !== "state";
    });
    const kind: TypeOp = { op: "kind", kind: "action" };
    const state: TypeOp = { op: "state", state: "open" };
    void queue.push("a", [kind, state, { op: "progress", inProgress: true }], shape("action"));
    void queue.push("b", [kind], shape("action"));
    expect(queue.expected("a")?.kind).toBe("action");
    expect(queue.expected("b")?.kind).toBe("action");
    release();
    await queue.idle();
    expect(ran).toEqual(["a kind", "a state", "b kind"]);
    expect(queue.store.getState().shapes).toEqual({});
  });
});
