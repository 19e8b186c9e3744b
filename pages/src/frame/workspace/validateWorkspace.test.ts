import { describe, expect, it } from "vitest";
import { contextSeed } from "./workspace";
import { ctx, nb, typeOf } from "./workspaceFixtures";
import { layoutPanelIds, readPanelRecord, readSubject, validateWorkspace } from "./validateWorkspace";

const options = { seed: contextSeed, typeOf, layoutPanelIds };
const validate = (raw: unknown) => validateWorkspace(raw, options);
const rec = (id: string, type: string, subject: unknown = null, extra: Record<string, unknown> = {}) => ({
  id,
  type,
  subject,
  state: {},
  ...extra,
});
const saved = (instances: unknown, more: Record<string, unknown> = {}) => ({ v: 2, instances, ...more });
const dockLayout = (...ids: string[]) => ({ grid: {}, panels: Object.fromEntries(ids.map((id) => [id, {}])) });

describe("validateWorkspace: whole-record fallbacks", () => {
  it.each([
    ["nothing saved", null, [], false],
    ["an absent value", undefined, [], false],
    ["a number", 7, ["the saved workspace could not be read"], true],
    ["an object without a version", { instances: {} }, ["the saved workspace could not be read"], true],
    ["a version given as text", { v: "2" }, ["the saved workspace could not be read"], true],
    ["a newer version", { v: 3, instances: {} }, ["the saved workspace is from a newer version of Moraine"], true],
  ])("%s gives the default workspace", (_, raw, problems, fellBack) => {
    const result = validate(raw);
    expect(result.problems).toEqual(problems);
    expect(result.fellBack).toBe(fellBack);
    const [only] = Object.values(result.ws.instances);
    expect(only).toMatchObject({ type: "context", subject: null });
    expect(result.ws.roles).toEqual({ primary: only.id, composer: only.id });
  });
});

describe("validateWorkspace: panels", () => {
  it("leaves out bad panels with their phrases, in record order", () => {
    const result = validate(
      saved({
        a: rec("a", "context", ctx("c1")),
        wrongKey: rec("b", "context"),
        m: rec("m", "map"),
        e: rec("e", "exploration", null),
        t: rec("t", "context", { kind: "thought", id: "x" }),
        u: rec("u", "context", { kind: "context", id: "" }),
        n1: rec("n1", "exploration", nb("same")),
        n2: rec("n2", "exploration", nb("same")),
        a2: rec("a2", "context", ctx("c1")),
        s1: rec("s1", "settings"),
        s2: rec("s2", "settings"),
        bad: "not a record",
      }),
    );
    expect(result.problems).toEqual([
      "a panel record was malformed and was left out",
      'a panel of an unknown kind ("map") was left out',
      'a "exploration" panel had no usable subject and was left out',
      'a "context" panel had no usable subject and was left out',
      'a "context" panel had no usable subject and was left out',
      "a second panel for the same exploration was left out (one panel each)",
      'a second "settings" panel was left out (only one is allowed)',
      "a panel record was malformed and was left out",
    ]);
    expect(Object.keys(result.ws.instances)).toEqual(["a", "n1", "a2", "s1"]);
    expect(result.fellBack).toBe(false);
  });

  it("keeps only id, type, subject and an object state", () => {
    const result = validate(saved({ a: { id: "a", type: "context", subject: ctx("c"), state: [1], extra: 1 } }));
    expect(result.ws.instances.a).toEqual({ id: "a", type: "context", subject: ctx("c"), state: {} });
    expect(Object.keys(result.ws.instances.a)).toEqual(["id", "type", "subject", "state"]);
  });

  it("reports unreadable panels, then opens a fresh one without the no-panel phrase", () => {
    const result = validate(saved([]));
    expect(result.problems).toEqual(["the saved panels could not be read"]);
    expect(Object.values(result.ws.instances)).toHaveLength(1);
  });

  it("replaces an unknown only panel with a saved layout: unknown kind, arrangement, no panel, in that order", () => {
    const result = validate(saved({ p_1: rec("p_1", "map") }, { layout: dockLayout("p_1") }));
    expect(result.problems).toEqual([
      'a panel of an unknown kind ("map") was left out',
      "the saved arrangement did not match the panels, so they were arranged the default way",
      "no saved panel could be restored, so a new one was opened",
    ]);
    expect(result.ws.layout).toBeNull();
    expect(Object.values(result.ws.instances)[0]).toMatchObject({ type: "context", subject: null });
  });
});

describe("validateWorkspace: layout, closed panels, roles and sidebar", () => {
  const two = { a: rec("a", "context", ctx("c")), b: rec("b", "context") };

  it.each([
    ["the same panels in another order", dockLayout("b", "a"), true],
    ["a missing panel", dockLayout("a"), false],
    ["an extra panel", dockLayout("a", "b", "c"), false],
    ["something that is no layout", { panels: {} }, false],
    ["panels given as a list", { grid: {}, panels: ["a", "b"] }, false],
  ])("a saved layout with %s is kept: %s", (_, layout, kept) => {
    const result = validate(saved(two, { layout }));
    expect(result.ws.layout).toEqual(kept ? layout : null);
    expect(result.problems).toEqual(
      kept ? [] : ["the saved arrangement did not match the panels, so they were arranged the default way"],
    );
  });

  it("keeps closed records with a subject, once each, not open, at most 10, silently", () => {
    const closed = [
      { ...rec("k1", "context", ctx("x")), closedAt: 5 },
      { ...rec("k1", "context", ctx("y")), closedAt: 6 },
      rec("a", "context", ctx("c")),
      rec("k2", "context", null),
      rec("k3", "map", ctx("x")),
      { ...rec("k4", "exploration", nb("n")), closedAt: "soon" },
      ...Array.from({ length: 12 }, (_, i) => rec(`z${i}`, "context", ctx(`z${i}`))),
    ];
    const result = validate(saved(two, { closed }));
    expect(result.problems).toEqual([]);
    expect(result.ws.closed).toHaveLength(10);
    expect(result.ws.closed.slice(0, 3).map((c) => [c.id, c.closedAt])).toEqual([
      ["k1", 5],
      ["k4", 0],
      ["z0", 0],
    ]);
  });

  it("keeps every role key, nulling those that name no accepted context panel", () => {
    const result = validate(
      saved(
        { ...two, n: rec("n", "exploration", nb("n")) },
        { roles: { primary: "b", composer: "gone", other: "n", odd: 3 } },
      ),
    );
    expect(result.ws.roles).toEqual({ primary: "b", composer: null, other: "n", odd: null });
    const misplaced = validate(saved({ ...two, n: rec("n", "exploration", nb("n")) }, { roles: { primary: "n" } }));
    expect(misplaced.ws.roles).toEqual({ primary: null });
  });

  it.each([
    [{ visible: false, width: 1000 }, { visible: false, width: 420 }],
    [{ visible: true, width: 100 }, { visible: true, width: 220 }],
    [{ width: 300.6 }, { visible: true, width: 301 }],
    [{ visible: "no", width: "300" }, { visible: true, width: 272 }],
    ["wide", { visible: true, width: 272 }],
  ])("reads the sidebar %j as %j", (sidebar, want) => {
    expect(validate(saved(two, { sidebar })).ws.sidebar).toEqual(want);
  });

  it("writes the record back as version 2 with the keys in order", () => {
    const result = validate({ sidebar: {}, closed: [], layout: null, roles: {}, instances: two, v: 1.5 });
    expect(result.ws.v).toBe(2);
    expect(Object.keys(result.ws)).toEqual(["v", "instances", "roles", "layout", "closed", "sidebar"]);
  });
});

// A hand-edited file may use any key; JSON.parse makes "__proto__" an ordinary key.
describe("keys that are names of the object prototype", () => {
  const record = (id: string, type = "context", subject: unknown = null) => JSON.stringify(rec(id, type, subject));
  const text = (v: number, type: string) =>
    `{"v":${v},"instances":{"__proto__":${record("__proto__", type)},"constructor":${record("constructor", "exploration", nb("n"))}},` +
    `"roles":{"primary":"__proto__","composer":"toString","__proto__":"constructor"},` +
    `"closed":[${record("toString", "context", ctx("t"))}]}`;

  it.each([
    ["version 2", text(2, "context")],
    ["version 1", text(1, "stream")],
  ])("are kept as panels, roles and closed panels in a %s record", (_, saved) => {
    const result = validate(JSON.parse(saved));
    expect(result.problems).toEqual([]);
    expect(Object.getPrototypeOf(result.ws.instances)).toBe(Object.prototype);
    expect(Object.keys(result.ws.instances)).toEqual(["__proto__", "constructor"]);
    expect(result.ws.instances["__proto__"]).toEqual(rec("__proto__", "context"));
    expect(result.ws.instances.constructor).toEqual(rec("constructor", "exploration", nb("n")));
    expect(result.ws.closed.map((c) => c.id)).toEqual(["toString"]);
    expect(JSON.parse(JSON.stringify(result.ws)).instances["__proto__"].id).toBe("__proto__");
  });

  it("read roles only from the saved panels", () => {
    const { roles } = validate(JSON.parse(text(2, "context"))).ws;
    expect(Object.entries(roles)).toEqual([
      ["primary", "__proto__"],
      ["composer", null],
      ["__proto__", "constructor"],
    ]);
  });
});

describe("version 1 records", () => {
  it("turns stream panels into empty context panels, the first taking both roles", () => {
    const result = validate({
      v: 1,
      instances: {
        n: rec("n", "exploration", nb("n1")),
        s1: rec("s1", "stream", { kind: "context", id: "c1" }, { state: { contextId: "c1", reader: true } }),
        s2: rec("s2", "stream", null),
      },
      roles: { primary: "s2", composer: "n" },
    });
    expect(result.problems).toEqual([]);
    expect(result.ws.instances.s1).toEqual({ id: "s1", type: "context", subject: null, state: { contextId: "c1", reader: true } });
    expect(result.ws.instances.s2).toMatchObject({ type: "context", subject: null });
    expect(result.ws.instances.n.type).toBe("exploration");
    expect(result.ws.roles).toEqual({ primary: "s1", composer: "s1" });
  });
});

describe("reading one record", () => {
  it.each([
    [undefined, null],
    [null, null],
    [ctx("c"), ctx("c")],
    [{ kind: "folder", id: "f" }, "unusable"],
    [{ kind: "context" }, "unusable"],
    ["c", "unusable"],
  ])("reads the subject %j as %j", (value, want) => {
    expect(readSubject(value)).toEqual(want);
  });

  it("needs the key to match the id when one is given", () => {
    const problems: string[] = [];
    expect(readPanelRecord("x", rec("a", "context"), typeOf, problems)).toBeUndefined();
    expect(readPanelRecord(undefined, rec("a", "context"), typeOf, problems)?.id).toBe("a");
    expect(problems).toEqual(["a panel record was malformed and was left out"]);
  });
});
