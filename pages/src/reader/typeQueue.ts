// Quick presses of the type keys build on each other: the view shows the shape a press
// expects at once, and the presses' commands run one after another in the order pressed.
import { createStore } from "zustand/vanilla";
import type { Shape, TypeOp } from "./typeSteps";

export interface ExpectedShapes {
  shapes: Readonly<Record<string, Shape>>;
}

/** Runs one command; false when it failed (its failure has been told). */
export type RunTypeOp = (id: string, op: TypeOp) => Promise<boolean>;

export function createTypeQueue(run: RunTypeOp) {
  const store = createStore<ExpectedShapes>(() => ({ shapes: {} }));
  let tail: Promise<void> = Promise.resolve();
  let pending = 0;

  const push = (id: string, ops: readonly TypeOp[], shape: Shape): Promise<void> => {
    store.setState((s) => ({ shapes: { ...s.shapes, [id]: shape } }));
    pending++;
    const press = async () => {
      for (const op of ops) if (!(await run(id, op))) break;
    };
    tail = tail.then(() => press().catch(() => undefined)).finally(() => {
      // The stored thoughts rule again once nothing is waiting.
      if (--pending === 0) store.setState({ shapes: {} });
    });
    return tail;
  };

  return {
    store,
    push,
    /** The shape a thought is expected to take, or nothing. */
    expected: (id: string): Shape | undefined => store.getState().shapes[id],
    idle: () => tail,
  };
}

export type TypeQueue = ReturnType<typeof createTypeQueue>;
