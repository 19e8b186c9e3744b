// How the change feed's handler reaches the open streams: the planner's view of them and
// the carrying out of a plan. Panel streams other than the primary one each show their
// own context, so they plan for themselves from the same events (see streamWiring.ts).
import type { RefreshContext, RefreshPlan } from "../changes/refreshPlan";
import { streamSessions, type StreamSessions } from "./streamSessions";

/** The planner's view of the live session of the primary panel. */
export const streamRefreshContext: RefreshContext = streamSessions.refreshContext;

/** Carries out the stream part of a handled batch's plan. */
export function applyStreamRefresh(plan: RefreshPlan): Promise<void> {
  return applyStreamRefreshTo(streamSessions, plan);
}

/** All tasks start together; the promise settles when all have, failing with the first failure. */
export async function applyStreamRefreshTo(sessions: StreamSessions, plan: RefreshPlan): Promise<void> {
  const tasks: Promise<void>[] = [];
  if (plan.full) {
    tasks.push(sessions.resetSessions());
  } else {
    for (const id of plan.forget) sessions.forgetStream(id);
    // A reloaded window brings its head and threads along.
    if (plan.reloadWindow) tasks.push(sessions.reloadSessionWindow());
    else {
      if (plan.threads.size > 0) tasks.push(sessions.refreshSessionThreads([...plan.threads]));
      if (plan.head) tasks.push(sessions.refreshSessionHead());
    }
  }
  const results = await Promise.allSettled(tasks);
  const failure = results.find((r): r is PromiseRejectedResult => r.status === "rejected");
  if (failure) throw failure.reason;
}

/** The three together, in the shape the change feed's handler takes them. */
export const streamRefresh = {
  refreshContext: streamRefreshContext,
  apply: applyStreamRefresh,
  clearCache: (): void => streamSessions.clearCache(),
};
