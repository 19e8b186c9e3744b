// The cycle the Reader's left and right keys walk a thought through, and the commands
// that take it one step along.
import type { Entry } from "../../frame/stream/types";

export const kTypeSteps = [
  "note",
  "addressed",
  "question",
  "question_progress",
  "question_done",
  "action",
  "action_progress",
  "action_done",
  "insight",
  "fact",
] as const;

export type TypeStep = (typeof kTypeSteps)[number];

export const kAnswerHasNoType = "An answer has no type to change.";
export const kMovedHasNoType = "This thought was moved to another context. Restore it here first.";
export const kKindNotStepped = "This thought is a kind these keys do not change.";

export type Shape = Pick<Entry, "kind" | "state" | "in_progress" | "considered" | "moved_to">;

export type TypeOp =
  | { op: "kind"; kind: string }
  | { op: "state"; state: "open" | "resolved" }
  | { op: "progress"; inProgress: boolean }
  | { op: "considered"; considered: boolean };

const isPlain = (kind: string) => kind === "thought" || kind === "observation";

export function currentStep(e: Shape): TypeStep | null {
  if (e.moved_to !== null) return null;
  const open = e.state === "open";
  switch (e.kind) {
    case "thought":
    case "observation":
      return open ? (e.considered ? "addressed" : "note") : null;
    case "question":
    case "action":
      if (e.state === "resolved") return `${e.kind}_done`;
      return open ? (e.in_progress ? `${e.kind}_progress` : e.kind) : null;
    case "insight":
    case "fact":
      return open ? e.kind : null;
    default:
      return null;
  }
}

function stepKind(step: TypeStep): string {
  if (step === "note" || step === "addressed") return "thought";
  return step.replace(/_(progress|done)$/, "");
}

export type TypePlan = { refused: string } | { ops: TypeOp[]; shape: Shape };

/** What one press of the key (`direction` 1 forwards, -1 backwards) asks for. */
export function planTypeStep(e: Shape, isAnswer: boolean, direction: 1 | -1): TypePlan {
  if (isAnswer) return { refused: kAnswerHasNoType };
  if (e.moved_to !== null) return { refused: kMovedHasNoType };
  const now = currentStep(e);
  if (now === null) return { refused: kKindNotStepped };
  const n = kTypeSteps.length;
  const target = kTypeSteps[(kTypeSteps.indexOf(now) + direction + n) % n];
  const ops: TypeOp[] = [];
  const shape: Shape = { ...e };

  const kind = stepKind(target);
  if (!(isPlain(kind) && isPlain(shape.kind)) && kind !== shape.kind) {
    ops.push({ op: "kind", kind });
    // What the kind change itself does to the thought.
    if (shape.state === "resolved" && kind !== "question" && kind !== "action") shape.state = "open";
    shape.in_progress = false;
    if (!isPlain(kind)) shape.considered = false;
    shape.kind = kind;
  }
  const state = target === "question_done" || target === "action_done" ? "resolved" : "open";
  if (shape.state !== state) {
    ops.push({ op: "state", state });
    shape.state = state;
    shape.in_progress = false;
  }
  const inProgress = target.endsWith("_progress");
  if (shape.in_progress !== inProgress) {
    ops.push({ op: "progress", inProgress });
    shape.in_progress = inProgress;
  }
  if (isPlain(shape.kind)) {
    const considered = target === "addressed";
    if (shape.considered !== considered) {
      ops.push({ op: "considered", considered });
      shape.considered = considered;
    }
  }
  return { ops, shape };
}
