// Thought marks a user types as a prefix ("? " makes a question).

export type ThoughtMark = "question" | "action" | "insight" | "fact";

export const thoughtMarks: readonly ThoughtMark[] = ["question", "action", "insight", "fact"];

export const markLabels: Record<ThoughtMark, string> = {
  question: "Question",
  action: "Action",
  insight: "Insight",
  fact: "Fact",
};

export const markPlaceholders: Record<ThoughtMark, string> = {
  question: "What are you wondering?",
  action: "What needs doing?",
  insight: "What did you realise?",
  fact: "What do you want to keep?",
};

export const markPrefixes: Record<ThoughtMark, string> = {
  question: "? ",
  action: "[] ",
  insight: "; ",
  fact: ": ",
};

export const kMarkHint = "start with ? for a question, [] for an action, ; for an insight, : for a fact";

// Tested in this order.
const recognised: ReadonlyArray<readonly [string, ThoughtMark]> = [
  ["? ", "question"],
  ["[] ", "action"],
  ["[ ] ", "action"],
  ["; ", "insight"],
  [": ", "fact"],
];

export function isThoughtMark(value: unknown): value is ThoughtMark {
  return typeof value === "string" && (thoughtMarks as readonly string[]).includes(value);
}

/** A prefix counts the moment its last character is typed; never on paste. */
export function detectMark(previous: string, next: string): { mark: ThoughtMark; text: string } | null {
  if (next.length !== previous.length + 1) return null;
  for (const [prefix, mark] of recognised) {
    if (next.startsWith(prefix) && !previous.startsWith(prefix)) return { mark, text: next.slice(prefix.length) };
  }
  return null;
}

/**
 * A stored text split into the mark its prefix names and the words after it: a capture filed
 * to the Inbox keeps its mark as the prefix the capture bar put before the words.
 */
export function splitMarkPrefix(text: string): MarkedText {
  for (const [prefix, mark] of recognised) {
    if (text.startsWith(prefix)) return { mark, text: text.slice(prefix.length) };
  }
  return { mark: null, text };
}

export interface MarkedText {
  text: string;
  mark: ThoughtMark | null;
}

export function applyMarkTyping(draft: MarkedText, next: string): MarkedText {
  if (draft.mark === null) {
    const detected = detectMark(draft.text, next);
    if (detected) return detected;
  }
  return { text: next, mark: draft.mark };
}

export interface SelectionField {
  selectionStart: number | null;
  selectionEnd: number | null;
}

/** Backspace at the very start of the field drops the mark (the caller keeps the text). */
export function backspaceRemovesMark(key: string, field: SelectionField, mark: ThoughtMark | null): boolean {
  return key === "Backspace" && mark !== null && field.selectionStart === 0 && field.selectionEnd === 0;
}
