// The shape of the guided tour: chapters of steps, steps with body blocks and tasks, and the
// events that tick tasks. Texts may hold markup in braces: {k:<shortcut id>} for a workspace
// shortcut as the user set it, {app:<keys>} for a fixed key combination, {global:capture} and
// {global:switch} for the global shortcuts.
import type { View } from "../../frame/ui/uiStore";
import type { StreamFilter } from "../../frame/sessions/streamSessions";

export type Block =
  | { kind: "paragraph"; text: string }
  | { kind: "note"; text: string }
  | { kind: "numbered"; items: readonly string[] }
  | { kind: "bullets"; items: readonly string[] }
  | { kind: "terms"; pairs: readonly (readonly [term: string, meaning: string])[] }
  | { kind: "kinds"; rows: readonly { name: string; mark: string; meaning: string }[] };

/** What a step remembers, per task id, from the events that completed its tasks. */
export type Memo = Readonly<Record<string, unknown>>;

export interface Task {
  id: string;
  label: string;
  /** Whether this event, with the step's remembered values, does the task. */
  done(event: TutorialEvent, memo: Memo): boolean;
  /** A task of the same step that must be done first, on an earlier event. */
  after?: string;
  optional?: boolean;
  /** The value kept under the task's id once the task is done; undefined keeps nothing. */
  remember?(event: TutorialEvent): unknown;
}

export interface Step {
  id: string;
  title: string;
  body: readonly Block[];
  tasks?: readonly Task[];
  why?: readonly Block[];
}

export interface Chapter {
  id: string;
  title: string;
  steps: readonly Step[];
}

export type TutorialStory = readonly Chapter[];

export interface NowSnapshot {
  kind: "now";
  view: View;
  contextTitle: string;
  reader: boolean;
  contextPanels: number;
  panels: readonly string[];
  selected: number;
}

export type DerivedKind =
  | "filed"
  | "answered"
  | "inbox-captured"
  | "checkpoint"
  | "notebook-saved"
  | "deleted"
  | "restored"
  | "edited";

export type TutorialEvent =
  | NowSnapshot
  | { kind: "switched"; from: string | null; to: string; title: string }
  | { kind: "dialog"; type: string }
  | { kind: "panel-opened"; id: string; type: string }
  | { kind: "panel"; from: string | null; to: string }
  | { kind: "focus-moved"; panel: string }
  | { kind: "branch" }
  | { kind: "prompt-action-added" }
  | { kind: "filtered"; filter: StreamFilter | null }
  | { kind: "knowledge-added" }
  | { kind: "added"; below: boolean }
  | { [K in DerivedKind]: { kind: K } }[DerivedKind]
  | { kind: "guide-folded" }
  | { kind: "context-dropped"; id: string | null }
  | { kind: "searched" }
  | { kind: "source-followed" }
  | { kind: "proposal-changed" };

export type EventOf<K extends TutorialEvent["kind"]> = Extract<TutorialEvent, { kind: K }>;
