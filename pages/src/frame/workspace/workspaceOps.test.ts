import { describe, expect, it } from "vitest";
import { newPanelId } from "./panelId";
import { contextSeed, type ClosedPanel } from "./workspace";
import { ctx, nb, panel, testTypes, workspaceOf } from "./workspaceFixtures";
import {
  clampSidebarWidth,
  defaultWorkspace,
  openContextIds,
  placePanel,
  withAtLeastOnePanel,
  withComposerRole,
  withoutSubjects,
  withPanelClosed,
  withPanelReopened,
  withPanelState,
  withPanelSubject,
  withPrimaryFollowing,
  withPrimaryRole,
  withRole,
} from "./workspaceOps";

const closedOf = (id: string, subjectId: string, closedAt = 1): ClosedPanel => ({
  ...panel(id, "context", ctx(subjectId), { spot: id }),
  closedAt,
});

describe("panel ids and the default workspace", () => {
  it("makes ids of p_ and 16 lower-case hex digits", () => {
    const ids = new Set(Array.from({ length: 50 }, newPanelId));
    for (const id of ids) expect(id).toMatch(/^p_[0-9a-f]{16}$/);
    expect(ids.size).toBe(50);
  });

  it("gives one empty context panel holding both roles, the list visible at 272", () => {
    const ws = defaultWorkspace(contextSeed);
    const [only] = Object.values(ws.instances);
    expect(Object.keys(ws.instances)).toHaveLength(1);
    expect(only).toMatchObject({ type: "context", subject: null, state: {} });
    expect(ws.roles).toEqual({ primary: only.id, composer: only.id });
    expect(ws).toMatchObject({ v: 2, layout: null, closed: [], sidebar: { visible: true, width: 272 } });
    expect(Object.keys(ws)).toEqual(["v", "instances", "roles", "layout", "closed", "sidebar"]);
  });

  it.each([
    [1000, 420],
    [100, 220],
    [300.6, 301],
    [220, 220],
    [Number.NaN, 272],
    [Number.POSITIVE_INFINITY, 272],
    ["300", 272],
  ])("holds a sidebar width of %s at %s", (x, want) => {
    expect(clampSidebarWidth(x)).toBe(want);
  });
});

describe("placePanel", () => {
  const base = workspaceOf(
    [panel("a", "context", ctx("c1")), panel("n", "exploration", nb("n1")), panel("s", "settings", null)],
    {},
    [closedOf("old", "c2"), { ...panel("nbOld", "exploration", nb("n2"), { scroll: 5 }), closedAt: 3 }],
  );

  it("reuses an open panel showing the same subject", () => {
    const placed = placePanel(base, "context", ctx("c1"), testTypes.context);
    expect(placed).toMatchObject({ how: "existing", instance: { id: "a" } });
    expect(placed.ws).toBe(base);
  });

  it("reuses the only panel of a single-panel type whatever it shows", () => {
    expect(placePanel(base, "settings", null, testTypes.settings)).toMatchObject({ how: "existing", instance: { id: "s" } });
  });

  it("asked for another panel of a type with views, reuses none but reopens a closed one with its state", () => {
    const again = placePanel(base, "context", ctx("c1"), testTypes.context, { another: true });
    expect(again.how).toBe("new");
    expect(again.instance.id).not.toBe("a");
    const reopened = placePanel(base, "context", ctx("c2"), testTypes.context, { another: true });
    expect(reopened.how).toBe("reopened");
    expect(reopened.instance).toEqual({ id: "old", type: "context", subject: ctx("c2"), state: { spot: "old" } });
    expect(reopened.ws.closed.map((c) => c.id)).toEqual(["nbOld"]);
  });

  it("still reuses an open notebook panel when another is asked for (no views)", () => {
    expect(placePanel(base, "exploration", nb("n1"), testTypes.exploration, { another: true }).how).toBe("existing");
  });

  it("reopens a closed panel of the same type and subject, else makes a new one", () => {
    expect(placePanel(base, "exploration", nb("n2"), testTypes.exploration).instance).toEqual({
      id: "nbOld",
      type: "exploration",
      subject: nb("n2"),
      state: { scroll: 5 },
    });
    const made = placePanel(base, "exploration", nb("n3"), testTypes.exploration);
    expect(made.how).toBe("new");
    expect(made.ws.instances[made.instance.id]).toEqual(made.instance);
    expect(Object.keys(base.instances)).toHaveLength(3);
  });
});

describe("closing and reopening", () => {
  it("remembers a closed panel with a subject first, nulls its roles, and keeps at most 10", () => {
    const closed = Array.from({ length: 10 }, (_, i) => closedOf(`k${i}`, `c${i}`));
    const ws = workspaceOf([panel("a", "context", ctx("x")), panel("b", "context", null)], { primary: "a", composer: "a" }, closed);
    const next = withPanelClosed(ws, "a", 99);
    expect(next.instances).not.toHaveProperty("a");
    expect(next.roles).toEqual({ primary: null, composer: null });
    expect(next.closed).toHaveLength(10);
    expect(next.closed[0]).toEqual({ id: "a", type: "context", subject: ctx("x"), state: {}, closedAt: 99 });
    expect(next.closed.map((c) => c.id)).not.toContain("k9");
  });

  it("forgets an empty context panel, replaces an older record of the same id, ignores unknown ids", () => {
    const ws = workspaceOf([panel("a", "context", null), panel("b", "context", ctx("y"))], {}, [closedOf("b", "old")]);
    expect(withPanelClosed(ws, "a", 5).closed).toEqual(ws.closed);
    expect(withPanelClosed(ws, "b", 5).closed.map((c) => [c.id, c.closedAt])).toEqual([["b", 5]]);
    expect(withPanelClosed(ws, "nope", 5)).toBe(ws);
  });

  it("reopens the most recent closed panel, or the one asked for, without its closing time", () => {
    const ws = workspaceOf([panel("a", "context", null)], {}, [closedOf("k1", "c1"), closedOf("k2", "c2")]);
    const latest = withPanelReopened(ws);
    expect(latest?.instance).toEqual(panel("k1", "context", ctx("c1"), { spot: "k1" }));
    expect(latest?.ws.closed.map((c) => c.id)).toEqual(["k2"]);
    expect(withPanelReopened(ws, "k2")?.instance.id).toBe("k2");
    expect(withPanelReopened(ws, "zz")).toBeNull();
    expect(withPanelReopened(workspaceOf([panel("a", "context", null)]))).toBeNull();
  });
});

describe("small edits return the same value when nothing changes", () => {
  const ws = workspaceOf([panel("a", "context", ctx("c"), { reader: true })], { primary: "a" });

  it.each([
    ["state patch that changes nothing", withPanelState(ws, "a", { reader: true })],
    ["state patch on an unknown panel", withPanelState(ws, "zz", { reader: false })],
    ["same subject", withPanelSubject(ws, "a", ctx("c"))],
    ["subject of an unknown panel", withPanelSubject(ws, "zz", null)],
    ["role already naming the panel", withRole(ws, "primary", "a")],
    ["role to a missing panel", withRole(ws, "composer", "zz")],
    ["a workspace with panels", withAtLeastOnePanel(ws, contextSeed)],
  ])("%s", (_, result) => {
    expect(result).toBe(ws);
  });

  it("merges state shallowly and replaces subjects and roles", () => {
    expect(withPanelState(ws, "a", { details: true }).instances.a.state).toEqual({ reader: true, details: true });
    expect(withPanelSubject(ws, "a", null).instances.a.subject).toBeNull();
    expect(withRole(ws, "primary", null).roles.primary).toBeNull();
  });
});

describe("role fallbacks", () => {
  it.each([
    ["keeps a composer on a context panel", { primary: "b", composer: "a" }, "a"],
    ["falls back to the primary panel", { primary: "b", composer: "gone" }, "b"],
    ["falls back to the first context panel", { composer: "n" }, "a"],
  ])("withComposerRole %s", (_, roles, want) => {
    const ws = workspaceOf([panel("n", "exploration", nb("n1")), panel("a", "context", ctx("x")), panel("b", "context", null)], roles);
    expect(withComposerRole(ws).roles.composer).toBe(want);
  });

  it("leaves the composer null when no context panel exists", () => {
    const ws = workspaceOf([panel("n", "exploration", nb("n1"))], { composer: null });
    expect(withComposerRole(ws)).toBe(ws);
  });

  it("withPrimaryRole prefers the composer's panel showing the context, else the first", () => {
    const panels = [panel("a", "context", ctx("x")), panel("b", "context", ctx("x"))];
    expect(withPrimaryRole(workspaceOf(panels, { composer: "b" }), "x").roles.primary).toBe("b");
    expect(withPrimaryRole(workspaceOf(panels, {}), "x").roles.primary).toBe("a");
    const kept = workspaceOf(panels, { primary: "a" });
    expect(withPrimaryRole(kept, "x")).toBe(kept);
    expect(withPrimaryRole(workspaceOf(panels), null).roles.primary).toBeUndefined();
    expect(withPrimaryRole(workspaceOf(panels), "y").roles.primary).toBeUndefined();
  });
});

describe("withPrimaryFollowing", () => {
  it("empties the primary panel when there is no active context", () => {
    const ws = workspaceOf([panel("p", "context", ctx("x"))], { primary: "p", composer: "p" });
    const r = withPrimaryFollowing(ws, null);
    expect(r.ws.instances.p.subject).toBeNull();
    expect(r).toMatchObject({ added: null, removed: [] });
  });

  it("changes nothing when the primary panel already shows the context", () => {
    const ws = workspaceOf([panel("p", "context", ctx("x"))], { primary: "p" });
    expect(withPrimaryFollowing(ws, "x").ws).toBe(ws);
  });

  it("moves primary to another panel showing the context and drops an empty old primary unremembered", () => {
    const ws = workspaceOf([panel("p", "context", null), panel("q", "context", ctx("x"))], { primary: "p", composer: "p" });
    const r = withPrimaryFollowing(ws, "x");
    expect(r.removed).toEqual(["p"]);
    expect(Object.keys(r.ws.instances)).toEqual(["q"]);
    expect(r.ws.roles).toEqual({ primary: "q", composer: "q" });
    expect(r.ws.closed).toEqual([]);
  });

  it("keeps an old primary that showed something when primary moves", () => {
    const ws = workspaceOf([panel("p", "context", ctx("y")), panel("q", "context", ctx("x"))], { primary: "p", composer: "p" });
    const r = withPrimaryFollowing(ws, "x");
    expect(r.removed).toEqual([]);
    expect(r.ws.roles).toEqual({ primary: "q", composer: "p" });
  });

  it("points the primary panel at the context when no other panel shows it", () => {
    const ws = workspaceOf([panel("p", "context", ctx("y"))], { primary: "p" });
    expect(withPrimaryFollowing(ws, "x").ws.instances.p.subject).toEqual(ctx("x"));
  });

  it("without a primary panel reopens a closed panel of the context, else adds one", () => {
    const ws = workspaceOf([panel("n", "exploration", nb("n1"))], {}, [closedOf("k", "x")]);
    const reopened = withPrimaryFollowing(ws, "x");
    expect(reopened.added?.id).toBe("k");
    expect(reopened.ws.roles).toEqual({ primary: "k", composer: "k" });
    const fresh = withPrimaryFollowing(ws, "z");
    expect(fresh.added?.subject).toEqual(ctx("z"));
    expect(fresh.ws.roles.primary).toBe(fresh.added?.id);
  });
});

describe("withoutSubjects", () => {
  const gone = (s: { kind: string; id: string }) => s.kind === "context" && s.id === "x";

  it("drops matching panels and closed records without remembering them, nulling their roles", () => {
    const ws = workspaceOf(
      [panel("a", "context", ctx("x")), panel("b", "context", ctx("y"))],
      { primary: "b", composer: "a" },
      [closedOf("k", "x"), closedOf("m", "y")],
    );
    const r = withoutSubjects(ws, gone, contextSeed);
    expect(r.dropped.map((p) => p.id)).toEqual(["a"]);
    expect(Object.keys(r.ws.instances)).toEqual(["b"]);
    expect(r.ws.roles).toEqual({ primary: "b", composer: null });
    expect(r.ws.closed.map((c) => c.id)).toEqual(["m"]);
  });

  it("opens the seed's panel when every panel went, and returns the input when nothing matched", () => {
    const ws = workspaceOf([panel("a", "context", ctx("x"))], { primary: "a", other: "a" });
    const r = withoutSubjects({ ...ws, layout: { grid: {}, panels: {} } }, gone, contextSeed);
    const [fresh] = Object.values(r.ws.instances);
    expect(fresh).toMatchObject({ type: "context", subject: null });
    expect(r.ws.roles).toEqual({ primary: fresh.id, other: null, composer: fresh.id });
    expect(r.ws.layout).toBeNull();
    const untouched = workspaceOf([panel("b", "context", ctx("y"))]);
    expect(withoutSubjects(untouched, gone, contextSeed).ws).toBe(untouched);
  });
});

describe("openContextIds", () => {
  it("lists the primary panel's context first, then each panel's once", () => {
    const ws = workspaceOf(
      [panel("a", "context", ctx("x")), panel("n", "exploration", nb("x")), panel("b", "context", ctx("y")), panel("c", "context", ctx("x"))],
      { primary: "b" },
    );
    expect(openContextIds(ws)).toEqual(["y", "x"]);
  });
});
