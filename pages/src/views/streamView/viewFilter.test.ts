import { describe, expect, it } from "vitest";
import { entry } from "../../frame/stream/fixtures";
import { buildThreadTree } from "../../frame/stream/threadTree";
import { fitFilterButtons } from "./filterFit";
import {
  barCountsFromHead,
  buttonText,
  filterInForce,
  filterSignature,
  kZeroLevel,
  moreTooltip,
  normalizeViewFilter,
  offeredKeys,
  serverFilter,
  treeFilterOptions,
  viewFilterFromServer,
  withChoice,
  type BarCounts,
  type LevelCounts,
  type ViewFilter,
} from "../../frame/stream/viewFilter";

const zero = kZeroLevel;

function counts(all: Partial<LevelCounts>, top: Partial<LevelCounts> = all, extra: Partial<BarCounts> = {}): BarCounts {
  return { all: { ...zero, ...all }, top: { ...zero, ...top }, notebooks: 0, files: 0, ...extra };
}

describe("the view filter's forms", () => {
  it.each<[ViewFilter, ViewFilter, string, unknown]>([
    [{}, {}, "", null],
    [{ levels: "top" }, {}, "", null],
    [{ files: true, levels: "top" }, { files: true }, "f", null],
    [{ notebooks: true, levels: "top" }, { notebooks: true }, "n", { notebooks: true }],
    [{ questions: "open", levels: "top" }, { questions: "open", levels: "top" }, "q:open,top", { questions: "open", levels: "top" }],
    [
      { levels: "top", files: true, notebooks: true, stray: "considered", facts: true, insights: true, actions: "completed", questions: "answered" },
      { questions: "answered", actions: "completed", stray: "considered", insights: true, facts: true, notebooks: true, files: true, levels: "top" },
      "q:answered,a:completed,i,fa,s:considered,n,f,top",
      { questions: "answered", actions: "completed", insights: true, facts: true, stray: "considered", notebooks: true, levels: "top" },
    ],
  ])("%j normalises, signs and goes to the server", (view, normal, signature, server) => {
    expect(normalizeViewFilter(view)).toEqual(normal);
    expect(filterSignature(view)).toBe(signature);
    expect(serverFilter(view)).toEqual(server);
  });

  it("clearing the only level-sensitive value drops the level as well", () => {
    const top = withChoice(withChoice({}, "questions", "open"), "levels", "top");
    expect(top).toEqual({ questions: "open", levels: "top" });
    expect(withChoice(top, "questions", null)).toEqual({});
  });

  it("reads a session's filter back, words as text or as one-key objects, dropping what it does not know", () => {
    expect(viewFilterFromServer({ questions: { answered: null }, actions: "open", insights: false, levels: "top", kinds: ["x"] })).toEqual({
      questions: "answered",
      actions: "open",
      levels: "top",
    });
    expect(viewFilterFromServer({ questions: "maybe", levels: "all" })).toEqual({});
    expect(viewFilterFromServer(null)).toEqual({});
  });
});

describe("dropping spent values", () => {
  it("a value whose count falls to 0 stops acting and acts again when its count rises", () => {
    const view: ViewFilter = { questions: "open" };
    expect(filterInForce(view, counts({ questions_open: 1 }))).toEqual({ questions: "open" });
    const spent = filterInForce(view, counts({ questions_answered: 1 }));
    expect(spent).toEqual({});
    expect(serverFilter(spent)).toBeNull();
    // The panel keeps its own choice: a new open question brings it back.
    expect(filterInForce(view, counts({ questions_open: 1, questions_answered: 1 }))).toEqual({ questions: "open" });
  });

  it("counts at the chosen level, keeps the level while a value acts, and drops toggles by their own counts", () => {
    const c = counts({ questions_open: 2, insights: 1 }, { questions_open: 0, insights: 1 }, { files: 0, notebooks: 3 });
    expect(filterInForce({ questions: "open", insights: true, levels: "top" }, c)).toEqual({ insights: true, levels: "top" });
    expect(filterInForce({ questions: "open", levels: "top" }, c)).toEqual({});
    expect(filterInForce({ files: true, notebooks: true }, c)).toEqual({ notebooks: true });
  });

  it("drops nothing while the counts are not known", () => {
    expect(filterInForce({ stray: "open" }, null)).toEqual({ stray: "open" });
  });
});

describe("what the bar offers and says", () => {
  const head = {
    filter_counts: {
      all: { ...zero, questions_open: 2, questions_in_progress: 1, actions_open: 1, stray_open: 1, insights: 1 },
      top: { ...zero, questions_open: 1, actions_open: 1, stray_open: 1 },
      notebooks: 1,
    },
    references: [{ kind: "attachment" }, { kind: "link" }, { kind: "attachment" }],
  };
  const c = barCountsFromHead(head)!;

  it("reads the counts of a context head, attachments counted from its references", () => {
    expect(c.files).toBe(2);
    expect(c.notebooks).toBe(1);
    expect(barCountsFromHead({})).toBeNull();
  });

  it("offers the keys with something to match at any level, and the set ones, in the bar's order", () => {
    expect(offeredKeys({}, c)).toEqual(["questions", "actions", "files", "insights", "stray"]);
    expect(offeredKeys({ facts: true }, c)).toEqual(["questions", "actions", "files", "insights", "facts", "stray"]);
    expect(offeredKeys({}, counts({}))).toEqual([]);
  });

  it.each<[string, ViewFilter, string, number | null]>([
    ["questions", {}, "3 open questions", null],
    ["questions", { levels: "top", questions: "open" }, "Questions · Open", 1],
    ["actions", {}, "1 to do", null],
    ["actions", { actions: "completed" }, "Tasks · Completed", 0],
    ["stray", {}, "1 stray thought", null],
    ["stray", { stray: "considered" }, "Stray · Addressed", 0],
    ["files", {}, "2 files", null],
    ["insights", {}, "1 insight", null],
    ["facts", {}, "0 facts", null],
  ])("%s under %j reads %s", (key, view, text, count) => {
    const b = buttonText(key as never, normalizeViewFilter(view), c);
    expect(b.text).toBe(text);
    expect(b.count).toBe(count);
  });

  it("says the plain name when nothing is left to do", () => {
    const none = counts({ questions_answered: 1, actions_completed: 1, stray_considered: 1 });
    expect(["questions", "actions", "stray"].map((k) => buttonText(k as never, {}, none).text)).toEqual([
      "Questions",
      "Tasks",
      "Stray thoughts",
    ]);
    expect([0, 1, 2].map(moreTooltip)).toEqual(["More filters", "1 filter on in here", "2 filters on in here"]);
  });
});

describe("fitting the buttons", () => {
  it.each<[number, number[], number]>([
    [400, [], 4], // all four fit with the fixed ones
    [300, [], 3], // 80+4+60+4+70 = 218, more 40 + gap: 262, the fourth (90) no longer fits
    [200, [], 2],
    [300, [28, 28], 2], // two fixed buttons of 28 take room before "More"
    [30, [], 0],
  ])("in %i px with fixed %j, %i stay in the row", (available, fixed, expected) => {
    expect(fitFilterButtons({ widths: [80, 60, 70, 90], available, fixed, more: 40 })).toBe(expected);
  });
});

describe("matching on the page", () => {
  const q = (id: string, at: number, over = {}) => entry(id, at, { kind: "question", ...over });

  it("keeps roots whose thread holds an open question at all levels, the root itself at the top level", () => {
    const entries = [
      q("root-q", 1),
      entry("plain", 2, { kind: "thought" }),
      q("child-q", 3, { parent_id: "plain" }),
      q("done", 4, { state: "resolved" }),
      q("moved", 5, { moved_to: "c2" }),
    ];
    const all = buildThreadTree(entries, [], treeFilterOptions(serverFilter({ questions: "open" })));
    expect(all.roots.map((r) => r.id)).toEqual(["root-q", "plain"]);
    expect(all.matches("plain")).toBe(false);
    expect(all.matches("child-q")).toBe(true);
    const top = buildThreadTree(entries, [], treeFilterOptions(serverFilter({ questions: "open", levels: "top" })));
    expect(top.roots.map((r) => r.id)).toEqual(["root-q"]);
  });

  it("keeps the way down to thoughts in notebooks and prunes the other branches", () => {
    const nb = [{ id: "n1", notes: null, title: "Book" }];
    const entries = [
      entry("root", 1, { kind: "thought" }),
      entry("kept", 2, { kind: "thought", parent_id: "root", explorations: nb }),
      entry("other", 3, { kind: "thought", parent_id: "root" }),
      entry("lone", 4, { kind: "thought" }),
    ];
    const tree = buildThreadTree(entries, [], treeFilterOptions(serverFilter({ notebooks: true })));
    expect(tree.roots.map((r) => r.id)).toEqual(["root"]);
    expect(tree.childrenOf("root").map((c) => c.id)).toEqual(["kept"]);
  });

  it("counts a stray thought only when open, unaddressed as asked, outside notebooks and not an answer", () => {
    const entries = [
      entry("stray", 1, { kind: "observation" }),
      entry("addressed", 2, { kind: "thought", considered: true }),
      q("question", 3),
      entry("answer", 4, { kind: "thought" }),
    ];
    const links = [
      { link: { id: "l", relation: "answers", from_type: "entry", from_id: "answer", to_type: "entry", to_id: "question", note: null }, from: { label: "" }, to: { label: "" } },
    ];
    const tree = buildThreadTree(entries, links, treeFilterOptions(serverFilter({ stray: "open" })));
    expect(tree.roots.map((r) => r.id)).toEqual(["stray"]);
    expect(treeFilterOptions(null)).toEqual({});
  });
});
