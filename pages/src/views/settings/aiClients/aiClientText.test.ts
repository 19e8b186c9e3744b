import { describe, expect, it } from "vitest";
import { checkClientName, clientContextState, clientSummary, describeAccess } from "./aiClientText";
import type { AccessLogEntry, AiClient, ClientContext } from "./aiClientTypes";

const context = (id: string, ai_enabled: boolean, excluded: boolean): ClientContext => ({
  context_id: id,
  context_title: `Title ${id}`,
  ai_enabled,
  excluded,
});
const client = (contexts: ClientContext[]): AiClient => ({
  id: "k1",
  name: "Desk helper",
  created_at: 1,
  revoked_at: null,
  may_propose: false,
  contexts,
});
const entry = (tool: string, subjects: string[], outcome = "ok"): AccessLogEntry => ({
  id: "l1",
  client_id: "k1",
  client_name: "Desk helper",
  tool,
  subjects,
  outcome,
  at: 1,
});

describe("checkClientName", () => {
  it.each([
    ["Desk helper", null],
    ["   ", "Give the client a name, for example “My AI app on this PC”."],
    ["", "Give the client a name, for example “My AI app on this PC”."],
    ["x".repeat(80), null],
    [`  ${"x".repeat(80)}  `, null],
    ["x".repeat(81), "At most 80 characters."],
    // Counted in code points: 80 characters outside the basic plane are 160 UTF-16 units.
    ["😀".repeat(80), null],
    ["😀".repeat(81), "At most 80 characters."],
  ])("%j gives %j", (text, refusal) => {
    expect(checkClientName(text)).toBe(refusal);
  });
});

describe("clientContextState", () => {
  it.each([
    [true, false, "available"],
    [true, true, "excluded"],
    [false, false, "ai_off"],
    [false, true, "ai_off"],
  ] as const)("AI %s, excluded %s: %s", (ai, excluded, state) => {
    expect(clientContextState(context("c", ai, excluded))).toBe(state);
  });
});

describe("clientSummary", () => {
  it.each([
    [[], "Nothing to read yet: it reads every context you turn AI on for (from the context’s ⋯ menu)."],
    [
      [context("a", false, false), context("b", false, true)],
      "Nothing to read yet: it reads every context you turn AI on for (from the context’s ⋯ menu).",
    ],
    [
      [context("a", true, false), context("b", true, true), context("c", true, true), context("d", false, false)],
      "1 context readable, 2 left out, 1 with AI off.",
    ],
    [[context("a", true, true)], "0 contexts readable, 1 left out."],
    [[context("a", true, false), context("b", true, false)], "2 contexts readable."],
    [[context("a", true, false), context("b", false, true)], "1 context readable, 1 with AI off."],
  ])("%#", (contexts, line) => {
    expect(clientSummary(client(contexts))).toBe(line);
  });
});

describe("describeAccess", () => {
  const titles: Record<string, string> = { c1: "Plan", c2: "Trip", c3: "Garden", c4: "House", c5: "Books" };
  const titleOf = (id: string) => titles[id];
  it.each([
    [entry("list_contexts", []), "listed the contexts shared with it"],
    [entry("read_context", ["c1"]), "read a context: Plan"],
    [entry("read_context", ["c-archived"], "refused"), "Refused: read a context"],
    [entry("search", ["c1", "n7", "c2"]), "searched: Plan, Trip"],
    [entry("list_notebooks", []), "listed notebooks"],
    [entry("read_notebook", ["n1"]), "read a notebook"],
    [entry("propose_notes", ["c3"]), "proposed notes (waiting in Knowledge → Notebooks): Garden"],
    [entry("proposal_status", []), "checked on a proposal"],
    [entry("search_knowledge", []), "asked for “search_knowledge”"],
    [entry("toString", []), "asked for “toString”"],
    [entry("read_context", ["c1", "c2", "c3", "c4", "c5"]), "read a context: Plan, Trip, Garden and 2 more"],
    [entry("read_context", ["c1", "c2", "c3"], "refused"), "Refused: read a context: Plan, Trip, Garden"],
  ])("%#: %s", (e, line) => {
    expect(describeAccess(e, titleOf)).toBe(line);
  });
});
