import { describe, expect, it } from "vitest";
import { advanceProgress, initialProgress, isStepComplete, placeOf, stepKey, storySteps } from "./progress";
import { defaultShortcuts } from "../settings";
import { tutorialStory as story } from "./story";
import type { NowSnapshot, TutorialEvent } from "./storyTypes";

/** The tasks done, in order, after these events on one step. */
function play(chapter: string, step: string, events: TutorialEvent[]): readonly string[] {
  let progress = { ...initialProgress(story), chapter, step };
  for (const event of events) progress = advanceProgress(story, progress, event);
  return progress.done[stepKey(chapter, step)] ?? [];
}

const now = (fields: Partial<NowSnapshot> = {}): NowSnapshot => ({
  kind: "now",
  view: "working",
  contextTitle: "",
  reader: false,
  contextPanels: 1,
  panels: ["context"],
  selected: 0,
  ...fields,
});
const switched = (title: string, from: string | null, to: string): TutorialEvent => ({ kind: "switched", from, to, title });
const app = "Build a desktop app";

describe("the story's shape", () => {
  it("has 11 chapters and 23 steps with unique keys", () => {
    expect(story.length).toBe(11);
    const keys = storySteps(story).map((p) => stepKey(p.chapter, p.step.id));
    expect(keys.length).toBe(23);
    expect(new Set(keys).size).toBe(23);
    expect(keys[1]).toBe("workspace.contexts");
    expect(keys[20]).toBe("settings.tour");
  });

  it("names in `after` only an earlier task of the same step", () => {
    for (const { step } of storySteps(story)) {
      const ids = (step.tasks ?? []).map((t) => t.id);
      (step.tasks ?? []).forEach((task, i) => {
        if (task.after !== undefined) expect(ids.slice(0, i)).toContain(task.after);
      });
      expect(new Set(ids).size).toBe(ids.length);
    }
  });

  it("uses only shortcut ids and global shortcuts that exist", () => {
    const texts = JSON.stringify(story);
    for (const [, kind, id] of texts.matchAll(/\{(k|global|app):([^}]*)\}/g)) {
      if (kind === "k") expect(Object.keys(defaultShortcuts)).toContain(id);
      if (kind === "global") expect(["capture", "switch"]).toContain(id);
    }
  });
});

describe("the story's rules", () => {
  it("step 2 wants another context before the app", () => {
    expect(play("workspace", "contexts", [switched(app, null, "d"), now({ contextTitle: app })])).toEqual([]);
    expect(play("workspace", "contexts", [switched("Learn machine learning", "d", "m"), switched(app, "m", "d")])).toEqual([
      "look",
      "app",
    ]);
    expect(play("workspace", "contexts", [switched("Learn machine learning", "d", "m"), now({ contextTitle: app })])).toEqual([
      "look",
      "app",
    ]);
    // The app open in another view does not count.
    expect(
      play("workspace", "contexts", [switched("Plan a weekend trip", "d", "t"), now({ view: "inbox", contextTitle: app })]),
    ).toEqual(["look"]);
  });

  it("step 5 needs Reader on before the move and the branch", () => {
    const moved: TutorialEvent = { kind: "focus-moved", panel: "p1" };
    expect(play("reader", "move", [moved, { kind: "branch" }])).toEqual([]);
    expect(play("reader", "move", [now({ reader: true }), moved, { kind: "branch" }])).toEqual(["on", "moved", "fold"]);
    expect(play("reader", "move", [now({ reader: true, contextTitle: app })])).toEqual(["app", "on"]);
  });

  it("step 6 tells an answer from a thought beneath", () => {
    expect(play("reader", "develop", [{ kind: "answered" }])).toEqual(["answer"]);
    expect(play("reader", "develop", [{ kind: "added", below: false }])).toEqual([]);
    expect(play("reader", "develop", [{ kind: "added", below: true }, { kind: "edited" }])).toEqual(["below", "cycled"]);
  });

  it("step 7 wants the deletion first", () => {
    expect(play("reader", "delete", [{ kind: "restored" }, { kind: "deleted" }])).toEqual(["deleted"]);
    expect(play("reader", "delete", [{ kind: "deleted" }, { kind: "restored" }])).toEqual(["deleted", "undone"]);
  });

  it("step 8 ticks the move only away from the dropped panel", () => {
    const dropped: TutorialEvent = { kind: "context-dropped", id: "p2" };
    expect(play("switch", "panels", [dropped, { kind: "panel", from: "p1", to: "p2" }])).toEqual(["dropped"]);
    expect(play("switch", "panels", [dropped, { kind: "panel", from: "p2", to: "p1" }, { kind: "guide-folded" }])).toEqual([
      "dropped",
      "moved",
      "folded",
    ]);
  });

  it("step 9 wants a move in a second panel", () => {
    const moved = (panel: string): TutorialEvent => ({ kind: "focus-moved", panel });
    expect(play("switch", "each", [moved("p1"), moved("p1")])).toEqual(["here"]);
    expect(play("switch", "each", [moved("p1"), moved("p1"), moved("p2")])).toEqual(["here", "there"]);
  });

  it("step 10 wants exactly one context panel", () => {
    expect(play("switch", "close", [now({ contextPanels: 2 }), now({ contextPanels: 0 })])).toEqual([]);
    expect(play("switch", "close", [now({ contextPanels: 1 })])).toEqual(["closed"]);
  });

  it("step 11 wants the way back to the context left", () => {
    const events = [switched("Plan a weekend trip", "d", "t"), switched("Learn machine learning", "t", "m")];
    expect(play("switch", "return", events)).toEqual(["away"]);
    expect(play("switch", "return", [...events, switched(app, "m", "d")])).toEqual(["away", "back"]);
    expect(play("switch", "return", [switched(app, null, "d")])).toEqual([]);
  });

  it("step 12 wants two thoughts selected before the prompt", () => {
    const built: TutorialEvent = { kind: "dialog", type: "build-prompt" };
    expect(play("prompts", "build", [now({ selected: 1 }), built])).toEqual([]);
    expect(play("prompts", "build", [now({ selected: 2 }), built])).toEqual(["selected", "generated"]);
  });

  it("step 15 reads the filter's fields", () => {
    const filtered = (filter: Record<string, unknown> | null): TutorialEvent => ({ kind: "filtered", filter });
    expect(play("filters", "try", [filtered(null), filtered({ actions: "open" })])).toEqual([]);
    expect(
      play("filters", "try", [
        filtered({ questions: "open" }),
        filtered({ actions: "completed", facts: true }),
        filtered(null),
      ]),
    ).toEqual(["questions", "completed", "marked", "cleared"]);
  });

  it("step 17 is complete without its optional task", () => {
    const events: TutorialEvent[] = [
      { kind: "panel-opened", id: "p3", type: "proposal" },
      { kind: "notebook-saved" },
      now({ panels: ["context"] }),
    ];
    const done = play("notebooks", "proposal", events);
    expect(done).toEqual(["opened", "saved", "closed"]);
    const step = placeOf(story, { chapter: "notebooks", step: "proposal" }).step;
    expect(isStepComplete(step, done)).toBe(true);
    expect(isStepComplete(step, ["opened", "changed", "saved"])).toBe(false);
    // Saving before the panel was seen does not count.
    expect(play("notebooks", "proposal", [{ kind: "notebook-saved" }, now({ panels: ["context", "proposal"] })])).toEqual([
      "opened",
    ]);
  });

  it("step 19 follows Knowledge, a notebook panel, and its closing", () => {
    const events: TutorialEvent[] = [
      now({ view: "knowledge" }),
      { kind: "panel-opened", id: "p4", type: "exploration" },
      now({ panels: ["context", "exploration"] }),
      now({ panels: ["context"] }),
    ];
    expect(play("knowledge", "browse", events)).toEqual(["view", "notebook", "closed"]);
  });

  it("step 22 keeps a notebook in Knowledge at any point, the loop in order", () => {
    const loop: TutorialEvent[] = [
      { kind: "knowledge-added" },
      { kind: "added", below: false },
      switched("Plan a weekend trip", "d", "t"),
      switched(app, "t", "d"),
      now({ reader: true }),
      { kind: "edited" },
    ];
    expect(play("workflow", "exercise", loop)).toEqual(["keep", "capture", "away", "back", "reader", "develop"]);
    expect(play("workflow", "exercise", [now({ reader: true }), { kind: "edited" }])).toEqual([]);
  });
});
