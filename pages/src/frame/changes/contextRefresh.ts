// How a plan's changed contexts are re-read: past 200 ids one whole list is cheaper.
import type { RefreshPlan } from "./refreshPlan";

export const kMaxSummaryIds = 200;

export type ContextRefresh = { kind: "all" } | { kind: "summaries"; ids: string[] } | { kind: "none" };

export function contextRefresh(plan: RefreshPlan): ContextRefresh {
  if (plan.allSummaries || plan.summaries.size > kMaxSummaryIds) return { kind: "all" };
  if (plan.summaries.size > 0) return { kind: "summaries", ids: [...plan.summaries] };
  return { kind: "none" };
}
