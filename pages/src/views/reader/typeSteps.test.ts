import { describe, expect, it } from "vitest";
import {
  currentStep,
  kAnswerHasNoType,
  kKindNotStepped,
  kMovedHasNoType,
  kTypeSteps,
  planTypeStep,
  type Shape,
  type TypeStep,
} from "./typeSteps";

const shape = (over: Partial<Shape> = {}): Shape => ({
  kind: "thought",
  state: "open",
  in_progress: false,
  considered: false,
  moved_to: null,
  ...over,
});

/** A thought standing at each step. */
const atStep: Record<TypeStep, Shape> = {
  note: shape(),
  addressed: shape({ considered: true }),
  question: shape({ kind: "question" }),
  question_progress: shape({ kind: "question", in_progress: true }),
  question_done: shape({ kind: "question", state: "resolved" }),
  action: shape({ kind: "action" }),
  action_progress: shape({ kind: "action", in_progress: true }),
  action_done: shape({ kind: "action", state: "resolved" }),
  insight: shape({ kind: "insight" }),
  fact: shape({ kind: "fact" }),
};

describe("the type steps", () => {
  it("reads each thought's step, and none for what the keys leave alone", () => {
    for (const step of kTypeSteps) expect(currentStep(atStep[step])).toBe(step);
    expect(currentStep(shape({ kind: "observation", considered: true }))).toBe("addressed");
    expect(currentStep(shape({ kind: "decision" }))).toBeNull();
    expect(currentStep(shape({ kind: "question", state: "dropped" }))).toBeNull();
    expect(currentStep(shape({ kind: "insight", state: "resolved" }))).toBeNull();
    expect(currentStep(shape({ moved_to: "elsewhere" }))).toBeNull();
  });

  // Forwards from each step: the commands, in order, and the step the thought then stands at.
  it.each<[TypeStep, string[], TypeStep]>([
    ["note", ["considered true"], "addressed"],
    ["addressed", ["kind question"], "question"],
    ["question", ["progress true"], "question_progress"],
    ["question_progress", ["state resolved"], "question_done"],
    ["question_done", ["kind action", "state open"], "action"],
    ["action", ["progress true"], "action_progress"],
    ["action_progress", ["state resolved"], "action_done"],
    ["action_done", ["kind insight"], "insight"],
    ["insight", ["kind fact"], "fact"],
    ["fact", ["kind thought"], "note"],
  ])("forwards from %s sends %j and stands at %s", (from, ops, to) => {
    const plan = planTypeStep(atStep[from], false, 1);
    if ("refused" in plan) throw new Error(plan.refused);
    expect(plan.ops.map((o) => `${o.op} ${Object.values(o)[1]}`)).toEqual(ops);
    expect(currentStep(plan.shape)).toBe(to);
  });

  it("walks backwards through the same cycle, and presses build on the expected shape", () => {
    let now = atStep.note;
    const seen: (TypeStep | null)[] = [];
    for (let i = 0; i < kTypeSteps.length; i++) {
      const plan = planTypeStep(now, false, -1);
      if ("refused" in plan) throw new Error(plan.refused);
      now = plan.shape;
      seen.push(currentStep(now));
    }
    expect(seen).toEqual([...kTypeSteps.slice(1).reverse(), "note"]);
    const back = planTypeStep(atStep.question, false, -1);
    expect("ops" in back && back.ops).toEqual([
      { op: "kind", kind: "thought" },
      { op: "considered", considered: true },
    ]);
  });

  it("keeps an observation's kind on the plain steps", () => {
    const plan = planTypeStep(shape({ kind: "observation" }), false, 1);
    expect("ops" in plan && plan.ops).toEqual([{ op: "considered", considered: true }]);
  });

  it.each([
    ["an answer", shape(), true, kAnswerHasNoType],
    ["a moved thought", shape({ moved_to: "c2" }), false, kMovedHasNoType],
    ["a decision", shape({ kind: "decision" }), false, kKindNotStepped],
    ["a dropped action", shape({ kind: "action", state: "dropped" }), false, kKindNotStepped],
  ])("refuses %s with its toast", (_name, e, isAnswer, text) => {
    expect(planTypeStep(e, isAnswer, 1)).toEqual({ refused: text });
  });
});
