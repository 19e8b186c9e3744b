// Turns change events into what the page must reload.
import type { ChangeEnd, ChangeEvent } from "./changeTypes";

export interface RefreshPlan {
  full: boolean;
  summaries: Set<string>;
  allSummaries: boolean;
  folders: boolean;
  inbox: boolean;
  knowledge: boolean;
  archive: boolean;
  head: boolean;
  threads: Set<string>;
  reloadWindow: boolean;
  forget: Set<string>;
}

/** What the planner knows of one open stream. */
export interface RefreshContext {
  openId: string | null;
  hasEntry: (id: string) => boolean;
  linkedEntries: (id: string) => Iterable<string>;
  headMentions: (id: string) => boolean;
  childrenOf: (contextId: string) => Iterable<string>;
  filtered: boolean;
}

export function emptyPlan(): RefreshPlan {
  return {
    full: false,
    summaries: new Set(),
    allSummaries: false,
    folders: false,
    inbox: false,
    knowledge: false,
    archive: false,
    head: false,
    threads: new Set(),
    reloadWindow: false,
    forget: new Set(),
  };
}

export function isEmptyPlan(plan: RefreshPlan): boolean {
  return (
    !plan.full &&
    !plan.allSummaries &&
    !plan.folders &&
    !plan.inbox &&
    !plan.knowledge &&
    !plan.archive &&
    !plan.head &&
    !plan.reloadWindow &&
    plan.summaries.size === 0 &&
    plan.threads.size === 0 &&
    plan.forget.size === 0
  );
}

function addAll(into: Set<string>, ids: Iterable<string>): void {
  for (const id of ids) into.add(id);
}

type Rule = (plan: RefreshPlan, event: ChangeEvent, ctx: RefreshContext) => void;

const contextRule: Rule = (plan, event, ctx) => {
  const open = ctx.openId;
  plan.knowledge = true;
  plan.archive = true;
  if (event.id === null) {
    plan.allSummaries = true;
    if (open !== null) plan.head = true;
    return;
  }
  const id = event.id;
  plan.summaries.add(id);
  addAll(plan.summaries, ctx.childrenOf(id));
  if (event.op === "deleted") plan.forget.add(id);
  if (open !== null && (id === open || event.parent_id === open || ctx.headMentions(id))) plan.head = true;
  addAll(plan.threads, ctx.linkedEntries(id));
};

const entryRule: Rule = (plan, event, ctx) => {
  const open = ctx.openId;
  const inOpen = event.context_id !== null && event.context_id === open;
  plan.knowledge = true;
  if (event.context_id !== null) plan.summaries.add(event.context_id);
  if (event.id === null) {
    if (inOpen) {
      plan.reloadWindow = true;
      plan.head = true;
    }
    return;
  }
  const concerns = inOpen || ctx.hasEntry(event.id);
  if (concerns) {
    plan.threads.add(event.id);
    addAll(plan.threads, ctx.linkedEntries(event.id));
    if (event.parent_id !== null && ctx.hasEntry(event.parent_id)) plan.threads.add(event.parent_id);
  }
  if (inOpen) plan.head = true;
  if (ctx.filtered && concerns) plan.reloadWindow = true;
};

const attachedRule: Rule = (plan, event, ctx) => {
  if (event.context_id !== null) {
    plan.summaries.add(event.context_id);
    if (event.context_id === ctx.openId) plan.head = true;
  } else if (ctx.openId !== null) {
    plan.head = true;
  }
};

const linkRule: Rule = (plan, event, ctx) => {
  for (const end of event.ends) {
    if (end.entity === "context") {
      if (ctx.openId !== null && end.id === ctx.openId) plan.head = true;
      addAll(plan.threads, ctx.linkedEntries(end.id));
    } else if (end.entity === "entry" && endConcernsStream(end, ctx)) {
      plan.threads.add(end.id);
    }
  }
  if (event.ends.length === 0 && ctx.openId !== null) {
    plan.head = true;
    plan.reloadWindow = true;
  }
};

function endConcernsStream(end: ChangeEnd, ctx: RefreshContext): boolean {
  return (end.context_id !== null && end.context_id === ctx.openId) || ctx.hasEntry(end.id);
}

const notebookRule: Rule = (plan, event, ctx) => {
  // Saving a note's text changes nothing the page shows elsewhere.
  if (event.entity === "exploration_note" && event.op === "updated") return;
  plan.knowledge = true;
  if (event.id === null) {
    if (ctx.openId !== null) {
      plan.head = true;
      plan.reloadWindow = true;
    }
    return;
  }
  for (const end of event.ends) {
    if (end.entity !== "entry") continue;
    const concerns = endConcernsStream(end, ctx);
    if (concerns) plan.threads.add(end.id);
    if (end.context_id !== null && end.context_id === ctx.openId) plan.head = true;
    if (ctx.filtered && concerns) plan.reloadWindow = true;
  }
};

const rules: Record<string, Rule> = {
  context: contextRule,
  entry: entryRule,
  ref: attachedRule,
  checkpoint: attachedRule,
  link: linkRule,
  exploration: notebookRule,
  exploration_note: notebookRule,
  exploration_link: notebookRule,
  folder: (plan) => {
    plan.folders = true;
    plan.archive = true;
  },
  capture: (plan) => {
    plan.inbox = true;
    plan.archive = true;
  },
  generation: (plan) => {
    plan.knowledge = true;
  },
};

export function planRefresh(events: readonly ChangeEvent[], overflow: boolean, ctx: RefreshContext): RefreshPlan {
  const plan = emptyPlan();
  if (overflow) {
    plan.full = true;
    return plan;
  }
  for (const event of events) rules[event.entity]?.(plan, event, ctx);
  return plan;
}
