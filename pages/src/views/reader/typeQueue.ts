// Quick presses of the type keys build on each other: the view shows the shape a press
// expects at once, and the presses' commands run one after another in the order pressed.
// A shape stays until the window shows the thought as stored after the commands (each command
// raises its revision by one): between a command's reply and the refreshed thread the window
// still holds the old thought, and a press made then must not plan from it.
import { createStore } from "zustand/vanilla";
import type { Shape, TypeOp } from "./typeSteps";

export interface ExpectedShape {
  shape: Shape;
  /** The revision the thought has once every command sent for it so far is stored. */
  rev: number;
}

export interface ExpectedShapes {
  shapes: Readonly<Record<string, ExpectedShape>>;
  busy: boolean;
}

/** Runs one command; false when it failed (its failure has been told). */
export type RunTypeOp = (id: string, op: TypeOp) => Promise<boolean>;

/** Whether a shape still stands over the stored thought of revision `rev`. */
export function shapeStands(state: ExpectedShapes, id: string, rev: number): Shape | undefined {
  const expected = state.shapes[id];
  if (!expected) return undefined;
  return state.busy || rev < expected.rev ? expected.shape : undefined;
}

/** After this long idle, shapes a refresh never replaced are dropped all the same. */
export const kShapeKeepMs = 2000;

export function createTypeQueue(run: RunTypeOp) {
  const store = createStore<ExpectedShapes>(() => ({ shapes: {}, busy: false }));
  let tail: Promise<void> = Promise.resolve();
  let pending = 0;
  let sweep: ReturnType<typeof setTimeout> | undefined;

  const drop = (id: string) =>
    store.setState((s) => {
      const shapes = { ...s.shapes };
      delete shapes[id];
      return { shapes };
    });

  /** `rev` is the revision of the thought the press was planned on. */
  const push = (id: string, rev: number, ops: readonly TypeOp[], shape: Shape): Promise<void> => {
    store.setState((s) => {
      const before = s.shapes[id];
      const base = before && shapeStands(s, id, rev) ? before.rev : rev;
      return { shapes: { ...s.shapes, [id]: { shape, rev: base + ops.length } }, busy: true };
    });
    pending++;
    if (sweep !== undefined) clearTimeout(sweep);
    const press = async () => {
      for (const op of ops)
        if (!(await run(id, op))) {
          // The press stopped: the stored thought rules again.
          drop(id);
          break;
        }
    };
    tail = tail.then(() => press().catch(() => drop(id))).finally(() => {
      if (--pending > 0) return;
      store.setState({ busy: false });
      sweep = setTimeout(() => store.setState({ shapes: {} }), kShapeKeepMs);
    });
    return tail;
  };

  return {
    store,
    push,
    idle: () => tail,
  };
}

export type TypeQueue = ReturnType<typeof createTypeQueue>;
