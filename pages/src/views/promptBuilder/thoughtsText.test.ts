import { describe, expect, it } from "vitest";
import type { LinkView } from "../../frame/stream/types";
import { assemblePrompt, buildThoughtsText, kContextOnlyExplanation, kNestingExplanation, type PromptThought } from "./thoughtsText";

let clock = 0;
const t = (id: string, body: string, over: Partial<PromptThought> = {}): PromptThought => ({
  id,
  parent_id: null,
  created_at: ++clock,
  kind: "thought",
  state: "open",
  in_progress: false,
  considered: false,
  moved_to: null,
  body,
  rationale: null,
  ...over,
});
const answers = (from: string, to: string, id = `${from}>${to}`): LinkView => ({
  link: { id, relation: "answers", from_type: "entry", from_id: from, to_type: "entry", to_id: to, note: null },
  from: { label: "" },
  to: { label: "" },
});
const both = `${kNestingExplanation} ${kContextOnlyExplanation}`;

describe("the thoughts text", () => {
  it.each<[string, PromptThought[], LinkView[], string[], string | null]>([
    ["one plain thought", [t("a", "Buy clay\nsecond line")], [], ["a"], "Thoughts:\n\n- Buy clay\n  second line"],
    [
      "a parent not selected comes first as context only, without its rationale",
      [t("p", "Studio move", { rationale: "rent" }), t("c", "Pack the wheel", { parent_id: "p", rationale: "heavy" })],
      [],
      ["c"],
      `${both}\n\nThoughts:\n\n- (context only) Studio move\n  - Pack the wheel\n    Why: heavy`,
    ],
    [
      "an answer selected alone sits under its question",
      [t("q", "Which glaze?", { kind: "question" }), t("a", "Celadon")],
      [answers("a", "q")],
      ["a"],
      `${both}\n\nThoughts:\n\n- Question (context only): Which glaze?\n  - Answer: Celadon`,
    ],
    [
      "an answer of another kind keeps its own label",
      [t("q", "Who fires it?", { kind: "question", state: "resolved" }), t("a", "Ask Mira", { kind: "action" })],
      [answers("a", "q")],
      ["q", "a"],
      `${kNestingExplanation}\n\nThoughts:\n\n- Question (answered): Who fires it?\n  - Task: Ask Mira`,
    ],
    [
      "a fenced body after a prefix starts on its own line",
      [t("d", "```\nkiln --cone 6\n```", { kind: "decision" })],
      [],
      ["d"],
      "Thoughts:\n\n- Decision:\n  ```\n  kiln --cone 6\n  ```",
    ],
    ["a fenced body without a prefix stays on the first line", [t("f", "  ~~~\nx\n~~~")], [], ["f"], "Thoughts:\n\n-   ~~~\n  x\n  ~~~"],
    [
      "states label each thought; CRLF splits, empty lines stay empty",
      [
        t("1", "Trim pots", { kind: "action", in_progress: true }),
        t("2", "Noted\r\n\r\nend", { considered: true }),
        t("3", "Old plan", { state: "dropped" }),
        t("4", "Moved one", { moved_to: "elsewhere" }),
        t("5", "Done task", { kind: "action", state: "resolved" }),
        t("6", "Replaced", { kind: "insight", state: "superseded" }),
      ],
      [],
      ["1", "2", "3", "4", "5", "6"],
      "Thoughts:\n\n- Task (in progress): Trim pots\n- (addressed) Noted\n\n  end\n- (dropped) Old plan\n- (moved to another context) Moved one\n- Task (done): Done task\n- Insight (superseded): Replaced",
    ],
    [
      "answers come before other children, each in time order; a blank rationale is left out",
      [
        t("q", "Kiln?", { kind: "question" }),
        t("c", "child below", { parent_id: "q" }),
        t("a2", "later answer", { rationale: "  " }),
        t("a1", "first answer", { created_at: 0 }),
      ],
      [answers("a1", "q"), answers("a2", "q")],
      ["q", "c", "a1", "a2"],
      `${kNestingExplanation}\n\nThoughts:\n\n- Question: Kiln?\n  - Answer: first answer\n  - Answer: later answer\n  - child below`,
    ],
    [
      "thoughts that are each other's parent are still written once",
      [t("x", "loop x", { parent_id: "y" }), t("y", "loop y", { parent_id: "x" })],
      [],
      ["x"],
      `${both}\n\nThoughts:\n\n- loop x\n  - (context only) loop y`,
    ],
    ["nothing found gives no text", [t("a", "here")], [], ["gone"], null],
  ])("%s", (_name, entries, links, found, text) => {
    expect(buildThoughtsText(entries, links, found)).toBe(text);
  });

  it("orders thoughts of the same time by id", () => {
    const entries = [t("b", "second", { created_at: 5 }), t("a", "first", { created_at: 5 })];
    expect(buildThoughtsText(entries, [], ["b", "a"])).toBe("Thoughts:\n\n- first\n- second");
  });
});

describe("the assembled prompt", () => {
  const thoughts = "Thoughts:\n\n- Buy clay";
  it.each<[string, Parameters<typeof assemblePrompt>[1], string]>([
    ["  Be brief.  ", { kind: "default" }, "Be brief.\n\nThoughts:\n\n- Buy clay\n"],
    ["Be brief.", { kind: "action", name: "Plan", instruction: " Make a plan. " }, "Be brief.\n\nMake a plan.\n\nThoughts:\n\n- Buy clay\n"],
    ["", { kind: "default" }, "Thoughts:\n\n- Buy clay\n"],
    ["   ", { kind: "custom", instruction: "Sort them." }, "Sort them.\n\nThoughts:\n\n- Buy clay\n"],
  ])("%j with %j", (instruction, choice, prompt) => expect(assemblePrompt(instruction, choice, thoughts)).toBe(prompt));
});
