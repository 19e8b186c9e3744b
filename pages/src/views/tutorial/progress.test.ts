import { describe, expect, it } from "vitest";
import {
  advanceProgress,
  initialProgress,
  isStepComplete,
  loadProgress,
  nextStep,
  pickChapter,
  placeOf,
  previousStep,
  progressPercent,
  storySteps,
  type TutorialProgress,
} from "./progress";
import { tutorialStory as story } from "./story";
import type { Task, TutorialEvent } from "./storyTypes";

const first = initialProgress(story);
const at = (chapter: string, step: string, extra: Partial<TutorialProgress> = {}): TutorialProgress => ({
  ...first,
  chapter,
  step,
  ...extra,
});

describe("loadProgress", () => {
  const stored = (record: Record<string, unknown>) => JSON.stringify({ v: 1, done: {}, memo: {}, ...record });
  it.each([
    ["nothing stored", null, "welcome.what"],
    ["text that is not JSON", "{v:1", "welcome.what"],
    ["JSON that is not an object", "[1]", "welcome.what"],
    ["version 2", stored({ v: 2, chapter: "filters", step: "try" }), "welcome.what"],
    ["a chapter that is not a text", stored({ chapter: 5, step: "try" }), "welcome.what"],
    ["a step that is not a text", stored({ chapter: "filters", step: null }), "welcome.what"],
    ["a known step", stored({ chapter: "switch", step: "close" }), "switch.close"],
    ["a step the chapter does not have", stored({ chapter: "switch", step: "gone" }), "switch.panels"],
    ["a chapter the story does not have", stored({ chapter: "gone", step: "close" }), "welcome.what"],
    ["the earlier story's inbox chapter", stored({ chapter: "inbox", step: "triage" }), "settings.tour"],
  ])("%s", (_, text, where) => {
    const progress = loadProgress(story, text);
    expect(`${progress.chapter}.${progress.step}`).toBe(where);
  });

  it("gives the first step, open, with nothing done, on a first start", () => {
    expect(loadProgress(story, null)).toEqual({
      v: 1,
      chapter: "welcome",
      step: "what",
      done: {},
      memo: {},
      finished: false,
      collapsed: false,
    });
  });

  it("keeps the ticks of a stored inbox chapter, shown on step 21", () => {
    const text = JSON.stringify({
      v: 1,
      chapter: "inbox",
      step: "file",
      done: { "settings.tour": ["opened"], "inbox.file": ["filed"] },
      memo: {},
      finished: false,
      collapsed: true,
    });
    const progress = loadProgress(story, text);
    expect(placeOf(story, progress).index).toBe(20);
    expect(progress.done["settings.tour"]).toEqual(["opened"]);
    expect(progress.collapsed).toBe(true);
  });

  it.each([
    [{ done: [], memo: "x", finished: "true", collapsed: 1 }, {}, {}, false, false],
    [{ done: { "a.b": ["c"] }, memo: { "a.b": { c: 1 } }, finished: true, collapsed: true }, { "a.b": ["c"] }, { "a.b": { c: 1 } }, true, true],
  ])("takes done, memo and the flags only in their own shapes (%#)", (fields, done, memo, finished, collapsed) => {
    const progress = loadProgress(story, JSON.stringify({ v: 1, chapter: "welcome", step: "what", ...fields }));
    expect([progress.done, progress.memo, progress.finished, progress.collapsed]).toEqual([done, memo, finished, collapsed]);
  });
});

describe("advanceProgress", () => {
  const switched = (title: string, from: string | null = "c0"): TutorialEvent => ({ kind: "switched", from, to: "c1", title });

  it("never completes a task and the task it follows on the same event", () => {
    const step2 = at("workspace", "contexts");
    // A switch to the trip ticks `look`; `app` is not yet due.
    const once = advanceProgress(story, step2, switched("Plan a weekend trip"));
    expect(once.done["workspace.contexts"]).toEqual(["look"]);
    const twice = advanceProgress(story, once, switched("Build a desktop app"));
    expect(twice.done["workspace.contexts"]).toEqual(["look", "app"]);
  });

  it("returns the same record when no task completes, and on a step without tasks", () => {
    const step2 = at("workspace", "contexts");
    expect(advanceProgress(story, step2, { kind: "branch" })).toBe(step2);
    expect(advanceProgress(story, first, switched("Plan a weekend trip"))).toBe(first);
  });

  it("counts events for the current step only", () => {
    const step2 = at("workspace", "contexts");
    const after = advanceProgress(story, step2, { kind: "added", below: false });
    expect(after).toBe(step2);
    expect(after.done["capture.bar"]).toBeUndefined();
  });

  it("changes nothing once finished", () => {
    const done = at("workflow", "exercise", { finished: true });
    expect(advanceProgress(story, done, { kind: "added", below: false })).toBe(done);
  });

  it("does not let an optional task hold a step back", () => {
    const own = storySteps(story).find((p) => p.step.id === "own")!.step;
    expect(isStepComplete(own, [])).toBe(true);
    const tasks: Task[] = [
      { id: "a", label: "A", done: () => true },
      { id: "b", label: "B", optional: true, done: () => true },
    ];
    expect(isStepComplete({ id: "s", title: "S", body: [], tasks }, ["a"])).toBe(true);
    expect(isStepComplete({ id: "s", title: "S", body: [], tasks }, ["b"])).toBe(false);
  });
});

describe("next, previous and the chapter menu", () => {
  const last = storySteps(story).at(-1)!;
  const lastStep = at(last.chapter, last.step.id);

  it.each([
    ["Previous on the first step", () => previousStep(story, first), "welcome.what", false],
    ["Next on the first step", () => nextStep(story, first), "workspace.contexts", false],
    ["Next across chapters", () => nextStep(story, at("welcome", "what")), "workspace.contexts", false],
    ["Previous across chapters", () => previousStep(story, at("capture", "bar")), "workspace.contexts", false],
    ["Next on the last step", () => nextStep(story, lastStep), "workflow.summary", true],
    ["Previous after finishing", () => previousStep(story, { ...lastStep, finished: true }), "workflow.summary", false],
    ["a chapter picked", () => pickChapter(story, { ...lastStep, finished: true }, "reader"), "reader.move", false],
  ])("%s", (_, run, where, finished) => {
    const progress = run();
    expect([`${progress.chapter}.${progress.step}`, progress.finished]).toEqual([where, finished]);
  });

  it("keeps the record for Previous on the first step and an unknown chapter", () => {
    expect(previousStep(story, first)).toBe(first);
    expect(pickChapter(story, first, "inbox")).toBe(first);
  });

  it("keeps what was done when moving about", () => {
    const ticked = advanceProgress(story, at("capture", "bar"), { kind: "added", below: false });
    const back = nextStep(story, previousStep(story, ticked));
    expect(back.done).toEqual({ "capture.bar": ["saved"] });
  });

  it.each([
    [first, 0],
    [at("switch", "panels"), 30],
    [lastStep, 96],
    [{ ...lastStep, finished: true }, 100],
  ])("shows progress %#", (progress, percent) => {
    expect(progressPercent(story, progress)).toBe(percent);
  });
});
