// Labels every view uses for the kinds of things the vault holds.
import type { ComponentType } from "react";
import { CircleQuestionIcon, FileTextIcon, SparklesIcon, type IconProps } from "./icons";
import { CircleIcon, EyeIcon, SignpostIcon, SpeechBubbleIcon } from "./lineIcons";

export type FinishValue = "completed" | "abandoned";

export interface FinishLabel {
  label: string;
  /** The dot's colour, as a utility class. */
  dot: string;
  hint: string;
}

export const finishLabels: Readonly<Record<FinishValue, FinishLabel>> = {
  completed: { label: "Completed", dot: "bg-info", hint: "Done. Kept in Knowledge" },
  abandoned: { label: "Abandoned", dot: "bg-muted-foreground/30", hint: "Dropped. Kept in Knowledge" },
};

/** The entry for a context's `finished` value, or null when it is not finished (or unknown). */
export function finishLabel(finished: unknown): FinishLabel | null {
  return typeof finished === "string" && Object.hasOwn(finishLabels, finished)
    ? finishLabels[finished as FinishValue]
    : null;
}

export type ThoughtKind = "thought" | "observation" | "question" | "decision" | "insight" | "action" | "fact";

export interface KindLabel {
  label: string;
  icon: ComponentType<IconProps>;
}

export const kindLabels: Readonly<Record<ThoughtKind, KindLabel>> = {
  thought: { label: "Note", icon: SpeechBubbleIcon },
  observation: { label: "Note", icon: EyeIcon },
  question: { label: "Question", icon: CircleQuestionIcon },
  decision: { label: "Decision", icon: SignpostIcon },
  insight: { label: "Insight", icon: SparklesIcon },
  action: { label: "Action", icon: CircleIcon },
  fact: { label: "Fact", icon: FileTextIcon },
};

/** The kinds a mark gives, in menu order. */
export const markKinds: readonly ThoughtKind[] = ["question", "action", "insight", "fact"];

export function isMarkedKind(kind: string): boolean {
  return kind !== "thought" && kind !== "observation";
}

export const checkpointLabels: Readonly<Record<"manual" | "auto" | "complete", string>> = {
  manual: "Checkpoint",
  auto: "Left here",
  complete: "Closed",
};

export type Relation = "related" | "derived_from" | "answers" | "supersedes" | "evolved_from" | "cites";

/** A link's relation seen from its source (`out`) and from its target (`in`). */
export const relationLabels: Readonly<Record<Relation, { out: string; in: string }>> = {
  related: { out: "Related to", in: "Related to" },
  derived_from: { out: "Came from", in: "Led to" },
  answers: { out: "Answers", in: "Answered by" },
  supersedes: { out: "Supersedes", in: "Superseded by" },
  evolved_from: { out: "Evolved from", in: "Evolved into" },
  cites: { out: "Cites", in: "Cited by" },
};

/** What the Connect dialog offers. */
export const connectRelations: readonly Relation[] = ["related", "evolved_from"];

export const entityTypeLabels: Readonly<Record<string, string>> = Object.freeze({
  context: "Context",
  entry: "Note",
  capture: "Capture",
  ref: "Reference",
  checkpoint: "Checkpoint",
  exploration: "Notebook",
  exploration_note: "Notebook note",
});

/** The label of an entity type; an unknown type is shown as it is. */
export function entityTypeLabel(type: string): string {
  return Object.hasOwn(entityTypeLabels, type) ? entityTypeLabels[type] : type;
}
