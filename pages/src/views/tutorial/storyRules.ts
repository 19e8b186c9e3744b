// The done rules the story shares between its steps.
import type { EventOf, Memo, Task, TutorialEvent } from "./storyTypes";

export const kAppTitle = "Build a desktop app";

type Rule = Task["done"];

export function is<K extends TutorialEvent["kind"]>(kind: K) {
  return (event: TutorialEvent): event is EventOf<K> => event.kind === kind;
}

/** The context is open: a switch to it, or the working view showing it. */
export const contextOpen =
  (title: string): Rule =>
  (event) =>
    (event.kind === "switched" && event.title === title) ||
    (event.kind === "now" && event.view === "working" && event.contextTitle === title);

export const readerOn: Rule = (event) => event.kind === "now" && event.reader;

/** A switch that leaves a context, remembering which. */
export const switchedAway: Pick<Task, "done" | "remember"> = {
  done: (event) => event.kind === "switched" && event.from !== null,
  remember: (event) => (event.kind === "switched" ? event.from : undefined),
};

/** A switch back to the context remembered under `task`. */
export const switchedBack =
  (task: string): Rule =>
  (event, memo: Memo) =>
    event.kind === "switched" && memo[task] !== undefined && event.to === memo[task];

export const withoutPanel =
  (type: string): Rule =>
  (event) =>
    event.kind === "now" && !event.panels.includes(type);

export const filterWith =
  (test: (filter: Record<string, unknown>) => boolean): Rule =>
  (event) =>
    event.kind === "filtered" && event.filter !== null && test(event.filter);
