// The thoughts part of a built prompt: the selected thoughts, and what they sit beneath, as an
// indented plain-text list a reader (or a model) can follow without the app.
import type { LinkView } from "../../frame/stream/types";
import type { ThoughtEntry } from "../../frame/stream/thoughtTypes";

export type PromptThought = Pick<
  ThoughtEntry,
  "id" | "parent_id" | "created_at" | "kind" | "state" | "in_progress" | "considered" | "moved_to" | "body" | "rationale"
>;

const kKindLabels: Record<string, string> = {
  action: "Task",
  question: "Question",
  decision: "Decision",
  insight: "Insight",
  fact: "Fact",
};

export const kNestingExplanation = "Indentation shows how thoughts relate: an indented item sits beneath the one above it.";
export const kContextOnlyExplanation =
  'Items marked "context only" were not selected. They are there to explain what is beneath them.';

function kindLabel(t: PromptThought, answer: boolean): string | null {
  if (t.kind === "thought" || t.kind === "observation") return answer ? "Answer" : null;
  return kKindLabels[t.kind] ?? null;
}

function stateLabel(t: PromptThought): string | null {
  if (t.moved_to !== null) return "moved to another context";
  if (t.state === "open") return t.in_progress ? "in progress" : t.considered ? "addressed" : null;
  if (t.state === "resolved") return t.kind === "question" ? "answered" : "done";
  return t.state;
}

const kFence = /^\s*(```|~~~)/;

function thoughtLines(t: PromptThought, depth: number, selected: boolean, answer: boolean): string[] {
  const label = kindLabel(t, answer);
  const notes = [stateLabel(t), selected ? null : "context only"].filter((n) => n !== null).join(", ");
  const prefix = label !== null ? `${label}${notes ? ` (${notes})` : ""}: ` : notes ? `(${notes}) ` : "";
  const body = t.body.split(/\r?\n/);
  if (prefix !== "" && kFence.test(body[0])) body.unshift("");
  if (selected && t.rationale && t.rationale.trim() !== "") body.push(...`Why: ${t.rationale}`.split(/\r?\n/));
  const indent = "  ".repeat(depth);
  return [
    `${indent}- ${prefix}${body[0]}`.trimEnd(),
    ...body.slice(1).map((line) => (line === "" ? "" : `${indent}  ${line}`)),
  ];
}

/** The thoughts text, or null when none of the found thoughts is among the entries. */
export function buildThoughtsText(
  entries: readonly PromptThought[],
  links: readonly LinkView[],
  found: readonly string[],
): string | null {
  const byId = new Map(entries.map((e) => [e.id, e]));
  const questionOf = new Map<string, string>();
  for (const { link } of links)
    if (link.relation === "answers" && link.from_type === "entry" && link.to_type === "entry" && byId.has(link.from_id) && byId.has(link.to_id))
      questionOf.set(link.from_id, link.to_id);

  const placementParent = (t: PromptThought): string | null =>
    t.parent_id !== null && t.parent_id !== t.id && byId.has(t.parent_id) ? t.parent_id : (questionOf.get(t.id) ?? null);
  const isAnswer = (t: PromptThought) => questionOf.has(t.id) && placementParent(t) === questionOf.get(t.id);

  const shown = new Set<string>();
  for (const id of found) {
    let at = byId.get(id);
    while (at && !shown.has(at.id)) {
      shown.add(at.id);
      const parent = placementParent(at);
      at = parent === null ? undefined : byId.get(parent);
    }
  }
  if (shown.size === 0) return null;

  const sorted = [...shown]
    .map((id) => byId.get(id)!)
    .sort((a, b) => a.created_at - b.created_at || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const beneath = new Map<string | null, PromptThought[]>();
  for (const t of sorted) {
    const parent = placementParent(t);
    const list = beneath.get(parent) ?? [];
    list.push(t);
    beneath.set(parent, list);
  }

  const selected = new Set(found);
  const lines: string[] = [];
  const reached = new Set<string>();
  let nested = false;
  let contextOnly = false;
  const walk = (t: PromptThought, depth: number) => {
    if (reached.has(t.id)) return;
    reached.add(t.id);
    const answer = isAnswer(t);
    if (depth > 0) nested = true;
    if (!selected.has(t.id)) contextOnly = true;
    lines.push(...thoughtLines(t, depth, selected.has(t.id), answer));
    const children = beneath.get(t.id) ?? [];
    for (const c of children) if (isAnswer(c)) walk(c, depth + 1);
    for (const c of children) if (!isAnswer(c)) walk(c, depth + 1);
  };
  for (const root of beneath.get(null) ?? []) walk(root, 0);
  for (const t of sorted) walk(t, 0);

  const explanation = [nested ? kNestingExplanation : "", contextOnly ? kContextOnlyExplanation : ""].filter((e) => e !== "").join(" ");
  return (explanation ? `${explanation}\n\n` : "") + "Thoughts:\n\n" + lines.join("\n");
}

export type PromptChoice =
  | { kind: "action"; name: string; instruction: string }
  | { kind: "custom"; instruction: string }
  | { kind: "default" };

/** The whole prompt: the default instruction, the chosen one's, and the thoughts. */
export function assemblePrompt(instruction: string, choice: PromptChoice, thoughts: string): string {
  const own = choice.kind === "default" ? "" : choice.instruction.trim();
  return [instruction.trim(), own, thoughts].filter((part) => part !== "").join("\n\n") + "\n";
}
