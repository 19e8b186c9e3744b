import { describe, expect, it } from "vitest";
import { ctx, proposal } from "./proposalFixtures";
import {
  bellLabel,
  bellTooltip,
  contextLine,
  contextToOpen,
  countBadge,
  isActiveProposal,
  moreNoticesLine,
  newCountLabel,
  noticeLine,
  pickProposalContext,
  proposalContextLabel,
  proposalSummary,
  savedLabel,
  splitProposals,
} from "./proposalLists";

describe("which proposals are active", () => {
  it.each([
    ["review", false, true],
    ["partly_applied", false, true],
    ["applied", false, false],
    ["discarded", false, false],
    ["review", true, false],
    ["applied", true, false],
  ])("%s, archived %s: active %s", (status, archived, active) => {
    expect(isActiveProposal({ status, archived })).toBe(active);
  });

  it("splits a list into the active and the archived ones, leaving out a discarded one that is not archived", () => {
    const list = [
      proposal("1"),
      proposal("2", { status: "applied" }),
      proposal("3", { status: "partly_applied" }),
      proposal("4", { status: "discarded" }),
      proposal("5", { archived: true, status: "applied" }),
      proposal("6", { archived: true, status: "discarded" }),
    ];
    const split = splitProposals(list);
    expect(split.active.map((p) => p.id)).toEqual(["1", "3"]);
    expect(split.archived.map((p) => p.id)).toEqual(["5", "6"]);
    expect(split.visible).toBe(true);
  });

  it("a context whose proposals are all saved completely, or deleted, shows nothing", () => {
    expect(splitProposals([proposal("1", { status: "applied" }), proposal("2", { status: "discarded" })]).visible).toBe(false);
    expect(splitProposals([]).visible).toBe(false);
  });
});

describe("the words of a proposal", () => {
  it.each([
    ["applied", "Saved as a notebook"],
    ["partly_applied", "Saved as a notebook in part"],
    ["review", null],
    ["discarded", null],
  ])("saved label of %s", (status, label) => {
    expect(savedLabel(status)).toBe(label);
  });

  it.each([
    [{ title: "Boat", state: null }, "Boat"],
    [{ title: "Boat", state: "archived" as const }, "Boat (archived)"],
    [{ title: "", state: "deleted" as const }, "a context that no longer exists (deleted)"],
    [{ title: "", state: null }, "a context that no longer exists"],
  ])("context label %#", (context, label) => {
    expect(proposalContextLabel(context)).toBe(label);
  });

  it.each([
    [{ sections: 1, updates: false }, "Quillmate · a notebook · 1 note"],
    [{ sections: 0, updates: false }, "Quillmate · a notebook · 0 notes"],
    [{ sections: 7, updates: true }, "Quillmate · changes to a notebook · 7 notes"],
  ])("summary %#", (fields, text) => {
    expect(proposalSummary(proposal("p", fields))).toBe(text);
  });

  it.each([
    [0, ""],
    [1, "1 new"],
    [99, "99 new"],
    [100, "99+ new"],
  ])("new count of %i", (n, label) => {
    expect(newCountLabel(n)).toBe(label);
  });
});

describe("the bell's words", () => {
  it.each([
    [0, "Proposals from AI apps", "No new proposals from AI apps", "0"],
    [1, "1 new proposal from AI apps", "1 new proposal from AI apps", "1"],
    [13, "13 new proposals from AI apps", "13 new proposals from AI apps", "13"],
    [100, "100 new proposals from AI apps", "100 new proposals from AI apps", "99+"],
  ])("with %i notices", (n, label, tooltip, badge) => {
    expect(bellLabel(n)).toBe(label);
    expect(bellTooltip(n)).toBe(tooltip);
    expect(countBadge(n)).toBe(badge);
  });

  it.each([
    [12, null],
    [13, "and 1 more: open them from their contexts"],
    [100, "and 88 more: open them from their contexts"],
  ])("the line below %i notices", (n, line) => {
    expect(moreNoticesLine(n)).toBe(line);
  });

  it("names the origin, or 'a context', and how many more contexts it draws on", () => {
    const three = proposal("p", { contexts: [ctx("a", { role: "origin" }), ctx("b"), ctx("c")] });
    expect(noticeLine(three)).toBe("Quillmate · a notebook · 2 notes · from Context a and 2 more");
    expect(noticeLine(proposal("p", { origin_context_title: "" }))).toBe("Quillmate · a notebook · 2 notes · from a context");
  });
});

describe("a context's proposals line", () => {
  it("names the other contexts it also draws on, a deleted one by its words", () => {
    const item = proposal("p", { contexts: [ctx("a", { role: "origin" }), ctx("b", { title: "" }), ctx("c", { title: "Keel" })] });
    expect(contextLine(item, "c")).toBe("Quillmate · a notebook · 2 notes · also draws on Context a, a deleted context");
    expect(contextLine(proposal("p"), "a")).toBe("Quillmate · a notebook · 2 notes");
  });
});

describe("the context shown beside a proposal", () => {
  const item = proposal("p", {
    origin_context_id: "a",
    contexts: [ctx("a", { role: "origin" }), ctx("b"), ctx("c"), ctx("d", { state: "archived" })],
  });
  const deletedOrigin = { ...item, contexts: [ctx("a", { state: "deleted" }), ctx("b"), ctx("c")] };
  const noneLive = { ...item, contexts: [ctx("a", { state: "deleted" }), ctx("d", { state: "archived" })] };
  it.each([
    ["the preferred live one", item, "c", "c"],
    ["the origin when nothing is preferred", item, null, "a"],
    ["the origin when the preferred one is not live", item, "d", "a"],
    ["the origin when the preferred one is not the proposal's", item, "z", "a"],
    ["the first live one when the origin is deleted", deletedOrigin, null, "b"],
    ["none when nothing is live", noneLive, "d", null],
  ])("%s", (_, proposalItem, preferred, shown) => {
    expect(pickProposalContext(proposalItem, preferred)).toBe(shown);
    expect(contextToOpen(proposalItem, preferred)).toBe(shown);
  });

  it("without its contexts: the preferred one, else the origin", () => {
    expect(contextToOpen({ id: "p", origin_context_id: "a" }, "b")).toBe("b");
    expect(contextToOpen({ id: "p", origin_context_id: "a" })).toBe("a");
    expect(contextToOpen({ id: "p", origin_context_id: "" })).toBe(null);
  });
});
