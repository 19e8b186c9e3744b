import { describe, expect, it } from "vitest";
import type { ChangeEnd, ChangeEvent } from "./changeTypes";
import { emptyPlan, isEmptyPlan, planRefresh, type RefreshContext, type RefreshPlan } from "./refreshPlan";

const event = (over: Partial<ChangeEvent>): ChangeEvent => ({
  entity: "entry",
  op: "updated",
  id: null,
  context_id: null,
  parent_id: null,
  ends: [],
  ...over,
});

const end = (entity: string, id: string, context_id: string | null = null): ChangeEnd => ({ entity, id, context_id });

// A stream of "open" with thoughts t1 and t2 loaded; a loaded link ties t2 to "other".
function stream(over: Partial<RefreshContext> = {}): RefreshContext {
  const loaded = new Set(["t1", "t2"]);
  return {
    openId: "open",
    hasEntry: (id) => loaded.has(id),
    linkedEntries: (id) => (id === "other" ? ["t2"] : []),
    headMentions: (id) => id === "mentioned",
    childrenOf: (id) => (id === "parent" ? ["kid1", "kid2"] : []),
    filtered: false,
    ...over,
  };
}

const closed = stream({ openId: null, hasEntry: () => false });

// The fields a plan sets, sets as sorted lists.
function asked(plan: RefreshPlan): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(plan)) {
    if (value instanceof Set) {
      if (value.size) out[key] = [...value].sort();
    } else if (value) out[key] = true;
  }
  return out;
}

describe("planRefresh", () => {
  it.each<[string, ChangeEvent, RefreshContext, Record<string, unknown>]>([
    ["a context group, stream open", event({ entity: "context" }), stream(),
      { allSummaries: true, knowledge: true, archive: true, head: true }],
    ["a context group, no stream", event({ entity: "context" }), closed,
      { allSummaries: true, knowledge: true, archive: true }],
    ["the open context deleted", event({ entity: "context", op: "deleted", id: "open" }), stream(),
      { summaries: ["open"], forget: ["open"], head: true, knowledge: true, archive: true }],
    ["a parent context with children", event({ entity: "context", id: "parent" }), stream(),
      { summaries: ["kid1", "kid2", "parent"], knowledge: true, archive: true }],
    ["a child of the open context", event({ entity: "context", id: "c9", parent_id: "open" }), stream(),
      { summaries: ["c9"], head: true, knowledge: true, archive: true }],
    ["a context the head mentions", event({ entity: "context", id: "mentioned" }), stream(),
      { summaries: ["mentioned"], head: true, knowledge: true, archive: true }],
    ["a context a loaded link ties to", event({ entity: "context", id: "other" }), stream(),
      { summaries: ["other"], threads: ["t2"], knowledge: true, archive: true }],
    ["a thought of the open context", event({ id: "t9", context_id: "open", parent_id: "t1" }), stream(),
      { summaries: ["open"], threads: ["t1", "t9"], head: true, knowledge: true }],
    ["a loaded thought moved away", event({ id: "t1", context_id: "elsewhere" }), stream(),
      { summaries: ["elsewhere"], threads: ["t1"], knowledge: true }],
    ["another context's thought", event({ id: "t9", context_id: "elsewhere", parent_id: "t1" }), stream(),
      { summaries: ["elsewhere"], knowledge: true }],
    ["a thought group of the open context", event({ context_id: "open" }), stream(),
      { summaries: ["open"], reloadWindow: true, head: true, knowledge: true }],
    ["a thought in a filtered stream", event({ id: "t1", context_id: "open" }), stream({ filtered: true }),
      { summaries: ["open"], threads: ["t1"], head: true, reloadWindow: true, knowledge: true }],
    ["a ref of the open context", event({ entity: "ref", id: "r", context_id: "open" }), stream(),
      { summaries: ["open"], head: true }],
    ["a checkpoint without context", event({ entity: "checkpoint", id: "k" }), stream(), { head: true }],
    ["a checkpoint without context, no stream", event({ entity: "checkpoint", id: "k" }), closed, {}],
    ["a link between loaded and open",
      event({ entity: "link", id: "l", ends: [end("context", "open"), end("entry", "t1", "x")] }), stream(),
      { head: true, threads: ["t1"] }],
    ["a link between unloaded thoughts",
      event({ entity: "link", id: "l", ends: [end("entry", "u1", "x"), end("entry", "u2", "y")] }), stream(), {}],
    ["a link group", event({ entity: "link" }), stream(), { head: true, reloadWindow: true }],
    ["an updated notebook note", event({ entity: "exploration_note", id: "n", ends: [end("entry", "t1")] }),
      stream({ filtered: true }), {}],
    ["a notebook tied to a loaded thought",
      event({ entity: "exploration_link", op: "created", id: "x", ends: [end("entry", "t1", "open")] }),
      stream({ filtered: true }), { knowledge: true, threads: ["t1"], head: true, reloadWindow: true }],
    ["a notebook group", event({ entity: "exploration" }), stream(),
      { knowledge: true, head: true, reloadWindow: true }],
    ["a folder", event({ entity: "folder", id: "f" }), stream(), { folders: true, archive: true }],
    ["a capture", event({ entity: "capture", id: "q" }), stream(), { inbox: true, archive: true }],
    ["a generation", event({ entity: "generation" }), stream(), { knowledge: true }],
    ["an AI grant", event({ entity: "ai_grant", id: "g" }), stream(), {}],
  ])("%s", (_, change, ctx, expected) => {
    expect(asked(planRefresh([change], false, ctx))).toEqual(expected);
  });

  it("an overflow asks for a full reload and nothing else", () => {
    const plan = planRefresh([event({ entity: "capture" }), event({ entity: "context" })], true, stream());
    expect(asked(plan)).toEqual({ full: true });
  });

  it("rules add up and never clear", () => {
    const plan = planRefresh(
      [event({ entity: "folder" }), event({ entity: "context", id: "a", op: "deleted" }), event({ entity: "generation" })],
      false,
      closed,
    );
    expect(asked(plan)).toEqual({ folders: true, archive: true, knowledge: true, summaries: ["a"], forget: ["a"] });
  });
});

describe("isEmptyPlan", () => {
  it("is true only when nothing is asked", () => {
    expect(isEmptyPlan(emptyPlan())).toBe(true);
    for (const key of Object.keys(emptyPlan()) as Array<keyof RefreshPlan>) {
      const plan = emptyPlan();
      const value = plan[key];
      if (value instanceof Set) value.add("x");
      else (plan as unknown as Record<string, boolean>)[key] = true;
      expect(isEmptyPlan(plan), key).toBe(false);
    }
  });
});
