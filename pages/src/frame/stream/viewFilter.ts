// A panel's view filter: what the filter bar has chosen, the part the server applies, its
// signature, which chosen values still match something, and the same rules on the page.
import type { ThreadTreeOptions } from "./threadTree";
import type { Entry } from "./types";

export type QuestionValue = "open" | "in_progress" | "answered";
export type ActionValue = "open" | "completed";
export type StrayValue = "open" | "considered";

export interface ViewFilter {
  questions?: QuestionValue;
  actions?: ActionValue;
  stray?: StrayValue;
  insights?: true;
  facts?: true;
  notebooks?: true;
  files?: true;
  levels?: "top";
}

/** The filter as `stream_page` takes it (a type, so it passes as a plain record). */
export type ServerFilter = {
  questions?: QuestionValue;
  actions?: ActionValue;
  insights?: true;
  facts?: true;
  stray?: StrayValue;
  notebooks?: true;
  levels?: "top";
};

export interface LevelCounts {
  questions_open: number;
  questions_in_progress: number;
  questions_answered: number;
  actions_open: number;
  actions_completed: number;
  insights: number;
  facts: number;
  stray_open: number;
  stray_considered: number;
}

/** What the bar counts: the head's filter counts and the context's attachments. */
export interface BarCounts {
  all: LevelCounts;
  top: LevelCounts;
  notebooks: number;
  files: number;
}

export type Level = "all" | "top";
export type ChoiceKey = "questions" | "actions" | "stray";
export type ToggleKey = "insights" | "facts" | "files";
export type BarKey = ChoiceKey | ToggleKey;

export const kNoViewFilter: ViewFilter = Object.freeze({});

const kQuestionValues: readonly QuestionValue[] = ["open", "in_progress", "answered"];
const kActionValues: readonly ActionValue[] = ["open", "completed"];
const kStrayValues: readonly StrayValue[] = ["open", "considered"];

export const choiceOptions = {
  questions: { title: "Questions", options: [["open", "Open"], ["in_progress", "In progress"], ["answered", "Answered"]] },
  actions: { title: "Tasks", options: [["open", "Open"], ["completed", "Completed"]] },
  stray: { title: "Stray thoughts", options: [["open", "Open"], ["considered", "Addressed"]] },
} as const satisfies Record<ChoiceKey, { title: string; options: readonly (readonly [string, string])[] }>;

export const levelOptions = { title: "Look at", options: [["all", "All levels"], ["top", "Top thoughts only"]] } as const;

export function hasLevelSensitive(f: ViewFilter): boolean {
  return !!(f.questions || f.actions || f.insights || f.facts || f.stray);
}

/** The filter with `levels` kept only while it is "top" and a value it applies to is set. */
export function normalizeViewFilter(f: ViewFilter): ViewFilter {
  const out: ViewFilter = {};
  if (f.questions) out.questions = f.questions;
  if (f.actions) out.actions = f.actions;
  if (f.stray) out.stray = f.stray;
  if (f.insights) out.insights = true;
  if (f.facts) out.facts = true;
  if (f.notebooks) out.notebooks = true;
  if (f.files) out.files = true;
  if (f.levels === "top" && hasLevelSensitive(out)) out.levels = "top";
  return out;
}

export function isEmptyViewFilter(f: ViewFilter): boolean {
  return Object.keys(normalizeViewFilter(f)).length === 0;
}

/** The part the server applies: everything but the attachments, or null when nothing is left. */
export function serverFilter(view: ViewFilter): ServerFilter | null {
  const f = normalizeViewFilter(view);
  const out: ServerFilter = {};
  if (f.questions) out.questions = f.questions;
  if (f.actions) out.actions = f.actions;
  if (f.insights) out.insights = true;
  if (f.facts) out.facts = true;
  if (f.stray) out.stray = f.stray;
  if (f.notebooks) out.notebooks = true;
  if (f.levels) out.levels = "top";
  return Object.keys(out).length === 0 ? null : out;
}

/** One word-valued key of a stored filter: the word itself, or a one-key object naming it. */
function wordOf<T extends string>(value: unknown, allowed: readonly T[]): T | undefined {
  let word = value;
  if (value && typeof value === "object" && !Array.isArray(value)) {
    const keys = Object.keys(value);
    word = keys.length === 1 ? keys[0] : undefined;
  }
  return typeof word === "string" && (allowed as readonly string[]).includes(word) ? (word as T) : undefined;
}

/** A stream source's filter read back into the bar's form; what the bar cannot hold is left out. */
export function viewFilterFromServer(filter: Record<string, unknown> | null | undefined): ViewFilter {
  if (!filter) return kNoViewFilter;
  return normalizeViewFilter({
    questions: wordOf(filter.questions, kQuestionValues),
    actions: wordOf(filter.actions, kActionValues),
    stray: wordOf(filter.stray, kStrayValues),
    insights: filter.insights === true || undefined,
    facts: filter.facts === true || undefined,
    notebooks: filter.notebooks === true || undefined,
    levels: wordOf(filter.levels, ["top", "all"] as const) === "top" ? "top" : undefined,
  });
}

/** Two filters are the same filter when their signatures are equal. */
export function filterSignature(view: ViewFilter): string {
  const f = normalizeViewFilter(view);
  const parts: string[] = [];
  if (f.questions) parts.push("q:" + f.questions);
  if (f.actions) parts.push("a:" + f.actions);
  if (f.insights) parts.push("i");
  if (f.facts) parts.push("fa");
  if (f.stray) parts.push("s:" + f.stray);
  if (f.notebooks) parts.push("n");
  if (f.files) parts.push("f");
  if (f.levels) parts.push("top");
  return parts.join(",");
}

export function levelOf(f: ViewFilter): Level {
  return f.levels === "top" ? "top" : "all";
}

/** Every count of a level at 0. */
export const kZeroLevel: LevelCounts = Object.freeze({
  questions_open: 0,
  questions_in_progress: 0,
  questions_answered: 0,
  actions_open: 0,
  actions_completed: 0,
  insights: 0,
  facts: 0,
  stray_open: 0,
  stray_considered: 0,
});

const countOf = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function levelCounts(value: unknown): LevelCounts {
  if (!value || typeof value !== "object") return kZeroLevel;
  const raw = value as Record<string, unknown>;
  const out = { ...kZeroLevel };
  for (const key of Object.keys(kZeroLevel) as (keyof LevelCounts)[]) out[key] = countOf(raw[key]);
  return out;
}

/** The bar's counts from a `context_head` reply; null while the head has no counts. */
export function barCountsFromHead(head: Record<string, unknown> | null | undefined): BarCounts | null {
  const counts = head?.filter_counts as Record<string, unknown> | undefined;
  if (!counts || typeof counts !== "object") return null;
  const refs = Array.isArray(head?.references) ? (head.references as { kind?: unknown }[]) : [];
  return {
    all: levelCounts(counts.all),
    top: levelCounts(counts.top),
    notebooks: countOf(counts.notebooks),
    files: refs.filter((r) => r?.kind === "attachment").length,
  };
}

/** How many thoughts the chosen value of a choice key matches at a level. */
export function choiceCount(counts: BarCounts, level: Level, key: ChoiceKey, value: string): number {
  const c = counts[level];
  return countOf((c as unknown as Record<string, unknown>)[`${key}_${value}`]);
}

/** The count beside a toggle key (at a level for insights and facts). */
export function toggleCount(counts: BarCounts, level: Level, key: ToggleKey | "notebooks"): number {
  if (key === "files") return counts.files;
  if (key === "notebooks") return counts.notebooks;
  return counts[level][key];
}

/** The view filter without every value that matches nothing at its level. */
export function filterInForce(view: ViewFilter, counts: BarCounts | null): ViewFilter {
  const f = normalizeViewFilter(view);
  if (!counts) return f;
  const level = levelOf(f);
  const out: ViewFilter = { ...f };
  for (const key of ["questions", "actions", "stray"] as const) {
    const value = f[key];
    if (value && choiceCount(counts, level, key, value) === 0) delete out[key];
  }
  for (const key of ["insights", "facts", "notebooks", "files"] as const)
    if (f[key] && toggleCount(counts, level, key) === 0) delete out[key];
  return normalizeViewFilter(out);
}

const sumAll = (counts: BarCounts, key: ChoiceKey) =>
  choiceOptions[key].options.reduce((n, [value]) => n + choiceCount(counts, "all", key, value), 0);

/** The keys the bar offers, in its order: those set, and those with something to match at any level. */
export function offeredKeys(view: ViewFilter, counts: BarCounts | null): BarKey[] {
  const keys: BarKey[] = ["questions", "actions", "files", "insights", "facts", "stray"];
  return keys.filter((key) => {
    if (view[key]) return true;
    if (!counts) return false;
    if (key === "questions" || key === "actions" || key === "stray") return sumAll(counts, key) > 0;
    return toggleCount(counts, "all", key) > 0;
  });
}

const counted = (n: number, word: string, many = word + "s") => `${n} ${n === 1 ? word : many}`;

export function optionLabel(key: ChoiceKey | "levels", value: string): string {
  const table = key === "levels" ? levelOptions.options : choiceOptions[key].options;
  return table.find(([v]) => v === value)?.[1] ?? value;
}

export interface ButtonText {
  text: string;
  /** The count of the chosen value, shown in a monospaced figure; null when the key is not set. */
  count: number | null;
  tooltip: string;
}

export const kToggleWords: Record<ToggleKey, { one: string; many: string; label: string }> = {
  files: { one: "file", many: "files", label: "Files" },
  insights: { one: "insight", many: "insights", label: "Insights" },
  facts: { one: "fact", many: "facts", label: "Facts" },
};

/** What a key's button says, from the filter in force and the counts. */
export function buttonText(key: BarKey, view: ViewFilter, counts: BarCounts): ButtonText {
  const level = levelOf(view);
  if (key === "questions" || key === "actions" || key === "stray") {
    const value = view[key];
    const tooltip =
      key === "questions"
        ? "Filter questions by status"
        : key === "actions"
          ? "Filter tasks by status"
          : "Filter stray thoughts (plain, not in a notebook) by whether they are addressed";
    if (value) {
      const prefix = key === "questions" ? "Questions · " : key === "actions" ? "Tasks · " : "Stray · ";
      return { text: prefix + optionLabel(key, value), count: choiceCount(counts, level, key, value), tooltip };
    }
    if (key === "questions") {
      const n = choiceCount(counts, level, key, "open") + choiceCount(counts, level, key, "in_progress");
      return { text: n > 0 ? counted(n, "open question") : "Questions", count: null, tooltip };
    }
    if (key === "actions") {
      const n = choiceCount(counts, level, key, "open");
      return { text: n > 0 ? `${n} to do` : "Tasks", count: null, tooltip };
    }
    const n = choiceCount(counts, level, key, "open");
    return { text: n > 0 ? counted(n, "stray thought") : "Stray thoughts", count: null, tooltip };
  }
  const words = kToggleWords[key];
  const n = toggleCount(counts, level, key);
  return { text: counted(n, words.one, words.many), count: null, tooltip: words.label };
}

/** The notebooks filter's tooltip (the button lives in the header's notebooks section). */
export function notebooksTooltip(count: number): string {
  return count === 1 ? "Show the 1 thought linked to a notebook" : `Show the ${count} thoughts linked to notebooks`;
}

export function moreTooltip(setInside: number): string {
  return setInside === 0 ? "More filters" : `${counted(setInside, "filter")} on in here`;
}

export function levelsButton(view: ViewFilter): { text: string; tooltip: string } {
  return levelOf(view) === "top"
    ? { text: "Top only", tooltip: "Looking at the top thought of each branch only" }
    : { text: "All levels", tooltip: "Looking at thoughts at every level" };
}

/** The view filter after choosing a value of a key (or clearing it with null). */
export function withChoice(view: ViewFilter, key: ChoiceKey | ToggleKey | "notebooks" | "levels", value: string | null): ViewFilter {
  const next: Record<string, unknown> = { ...view };
  if (value === null || (key === "levels" && value === "all")) delete next[key];
  else next[key] = key === "insights" || key === "facts" || key === "files" || key === "notebooks" ? true : value;
  return normalizeViewFilter(next as ViewFilter);
}

export function toggled(view: ViewFilter, key: ToggleKey | "notebooks"): ViewFilter {
  return withChoice(view, key, view[key] ? null : "on");
}

// Matching on the page, the same rules the server applies.

function matchesValue(f: ServerFilter, e: Entry, isAnswer: boolean): boolean {
  if (e.moved_to) return false;
  const open = e.state === "open";
  if (e.kind === "question" && f.questions) {
    if (f.questions === "open" && open && !e.in_progress) return true;
    if (f.questions === "in_progress" && open && e.in_progress) return true;
    if (f.questions === "answered" && e.state === "resolved") return true;
  }
  if (e.kind === "action" && f.actions) {
    if (f.actions === "open" && open) return true;
    if (f.actions === "completed" && e.state === "resolved") return true;
  }
  if (f.insights && e.kind === "insight" && e.state !== "dropped") return true;
  if (f.facts && e.kind === "fact" && e.state !== "dropped") return true;
  if (
    f.stray &&
    (e.kind === "thought" || e.kind === "observation") &&
    open &&
    !!e.considered === (f.stray === "considered") &&
    (e.explorations ?? []).length === 0 &&
    !isAnswer
  )
    return true;
  return false;
}

const inNotebook = (e: Entry) => !e.moved_to && (e.explorations ?? []).length > 0;

/** The tree builder's callbacks for a server filter; none at all without a filter. */
export function treeFilterOptions(filter: ServerFilter | null): Pick<ThreadTreeOptions, "keep" | "keepRoot" | "keepBranch" | "match"> {
  if (!filter) return {};
  const levelSensitive = { ...filter, notebooks: undefined, levels: undefined };
  const any = !!(filter.questions || filter.actions || filter.insights || filter.facts || filter.stray);
  const options: Pick<ThreadTreeOptions, "keep" | "keepRoot" | "keepBranch" | "match"> = {
    match: (e, isAnswer) => matchesValue(levelSensitive, e, isAnswer) || (!!filter.notebooks && inNotebook(e)),
  };
  if (any && filter.levels === "top") options.keepRoot = (root) => matchesValue(levelSensitive, root, false);
  else if (any) options.keepBranch = (e, isAnswer) => matchesValue(levelSensitive, e, isAnswer);
  if (filter.notebooks) options.keep = (e) => inNotebook(e);
  return options;
}
