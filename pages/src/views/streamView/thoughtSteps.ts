// The step of a question or an action, and what pressing its marker sends.
import type { Entry } from "../../frame/stream/types";

export type Step = "not_started" | "in_progress" | "done";

export function stepOf(e: Pick<Entry, "state" | "in_progress">): Step {
  if (e.state !== "open") return "done";
  return e.in_progress ? "in_progress" : "not_started";
}

export const nextStep: Readonly<Record<Step, Step>> = {
  not_started: "in_progress",
  in_progress: "done",
  done: "not_started",
};

export interface StepCommands {
  setInProgress(id: string, inProgress: boolean): Promise<unknown>;
  setState(id: string, state: string): Promise<unknown>;
}

/** The one command that moves a thought from `step` to the next one. */
export function advanceStep(commands: StepCommands, id: string, step: Step): Promise<unknown> {
  switch (nextStep[step]) {
    case "in_progress":
      return commands.setInProgress(id, true);
    case "done":
      return commands.setState(id, "resolved");
    default:
      return commands.setState(id, "open");
  }
}

export const actionStepLabels: Readonly<Record<Step, string>> = {
  not_started: "Mark in progress",
  in_progress: "Mark done",
  done: "Mark not done",
};

export const questionStepTitles: Readonly<Record<Step, string>> = {
  not_started: "Unanswered. Click to mark in progress",
  in_progress: "In progress. Click to mark answered",
  done: "Answered. Click to reopen",
};

export const questionStepLabels: Readonly<Record<Step, string>> = {
  not_started: "Mark question in progress",
  in_progress: "Mark question answered",
  done: "Reopen question",
};
