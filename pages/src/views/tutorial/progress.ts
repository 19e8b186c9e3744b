// Where the user is in the tour and what has been done: the stored record, read back from
// page storage, and how events, Next, Previous and the chapter menu change it. Every
// function returns the same record when nothing changes.
import type { Step, TutorialEvent, TutorialStory } from "./storyTypes";

export const kProgressKey = "mor.tutorial.progress";
const kVersion = 1;
/** A chapter of an earlier story, now read as the settings tour. */
const kRetiredChapter = "inbox";
const kRetiredTarget = { chapter: "settings", step: "tour" };

export interface TutorialProgress {
  v: 1;
  chapter: string;
  step: string;
  done: Readonly<Record<string, readonly string[]>>;
  memo: Readonly<Record<string, Readonly<Record<string, unknown>>>>;
  finished: boolean;
  collapsed: boolean;
}

export interface StepPlace {
  chapterIndex: number;
  /** Position in story order across chapters, from 0. */
  index: number;
  chapter: string;
  step: Step;
}

export const stepKey = (chapter: string, step: string) => `${chapter}.${step}`;

export function storySteps(story: TutorialStory): StepPlace[] {
  const places: StepPlace[] = [];
  story.forEach((chapter, chapterIndex) => {
    for (const step of chapter.steps) places.push({ chapterIndex, index: places.length, chapter: chapter.id, step });
  });
  return places;
}

export function initialProgress(story: TutorialStory): TutorialProgress {
  const first = story[0];
  return { v: kVersion, chapter: first.id, step: first.steps[0].id, done: {}, memo: {}, finished: false, collapsed: false };
}

export function placeOf(story: TutorialStory, progress: Pick<TutorialProgress, "chapter" | "step">): StepPlace {
  const steps = storySteps(story);
  return steps.find((p) => p.chapter === progress.chapter && p.step.id === progress.step) ?? steps[0];
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Reads the stored text; anything unreadable or foreign gives the first step with nothing done. */
export function loadProgress(story: TutorialStory, text: string | null | undefined): TutorialProgress {
  const initial = initialProgress(story);
  if (text == null) return initial;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return initial;
  }
  if (!isRecord(stored) || stored.v !== kVersion) return initial;
  if (typeof stored.chapter !== "string" || typeof stored.step !== "string") return initial;
  let { chapter, step } = { chapter: stored.chapter, step: stored.step };
  if (chapter === kRetiredChapter) ({ chapter, step } = kRetiredTarget);
  const steps = storySteps(story);
  const place =
    steps.find((p) => p.chapter === chapter && p.step.id === step) ?? steps.find((p) => p.chapter === chapter) ?? steps[0];
  return {
    v: kVersion,
    chapter: place.chapter,
    step: place.step.id,
    done: isRecord(stored.done) ? (stored.done as TutorialProgress["done"]) : {},
    memo: isRecord(stored.memo) ? (stored.memo as TutorialProgress["memo"]) : {},
    finished: stored.finished === true,
    collapsed: stored.collapsed === true,
  };
}

function doneList(progress: TutorialProgress, key: string): readonly string[] {
  const list = progress.done[key];
  return Array.isArray(list) ? list.filter((id): id is string => typeof id === "string") : [];
}

/** The ids of the current step's tasks that are done, in the order they were done. */
export function doneTasks(story: TutorialStory, progress: TutorialProgress): readonly string[] {
  const place = placeOf(story, progress);
  return doneList(progress, stepKey(place.chapter, place.step.id));
}

/** Feeds one event to the current step's tasks. */
export function advanceProgress(story: TutorialStory, progress: TutorialProgress, event: TutorialEvent): TutorialProgress {
  if (progress.finished) return progress;
  const place = placeOf(story, progress);
  const tasks = place.step.tasks ?? [];
  if (tasks.length === 0) return progress;
  const key = stepKey(place.chapter, place.step.id);
  const before = doneList(progress, key);
  const storedMemo = progress.memo[key];
  const memo: Record<string, unknown> = isRecord(storedMemo) ? { ...storedMemo } : {};
  const added: string[] = [];
  for (const task of tasks) {
    if (before.includes(task.id)) continue;
    // Measured against the list before this event: a task and the one it follows never
    // complete together.
    if (task.after !== undefined && !before.includes(task.after)) continue;
    if (!task.done(event, memo)) continue;
    added.push(task.id);
    const value = task.remember?.(event);
    if (value !== undefined) memo[task.id] = value;
  }
  if (added.length === 0) return progress;
  return {
    ...progress,
    done: { ...progress.done, [key]: [...before, ...added] },
    memo: { ...progress.memo, [key]: memo },
  };
}

export function isStepComplete(step: Step, done: readonly string[]): boolean {
  return (step.tasks ?? []).every((task) => task.optional === true || done.includes(task.id));
}

const moveTo = (progress: TutorialProgress, place: StepPlace, finished: boolean): TutorialProgress =>
  progress.chapter === place.chapter && progress.step === place.step.id && progress.finished === finished
    ? progress
    : { ...progress, chapter: place.chapter, step: place.step.id, finished };

export function nextStep(story: TutorialStory, progress: TutorialProgress): TutorialProgress {
  const steps = storySteps(story);
  const here = placeOf(story, progress);
  if (here.index === steps.length - 1) return progress.finished ? progress : { ...progress, finished: true };
  return moveTo(progress, steps[here.index + 1], false);
}

export function previousStep(story: TutorialStory, progress: TutorialProgress): TutorialProgress {
  if (progress.finished) return { ...progress, finished: false };
  const steps = storySteps(story);
  const here = placeOf(story, progress);
  return here.index === 0 ? progress : moveTo(progress, steps[here.index - 1], false);
}

export function pickChapter(story: TutorialStory, progress: TutorialProgress, chapterId: string): TutorialProgress {
  const place = storySteps(story).find((p) => p.chapter === chapterId);
  return place ? moveTo(progress, place, false) : progress;
}

export function setFolded(progress: TutorialProgress, collapsed: boolean): TutorialProgress {
  return progress.collapsed === collapsed ? progress : { ...progress, collapsed };
}

/** 100 once finished, else how far the current step stands in the story. */
export function progressPercent(story: TutorialStory, progress: TutorialProgress): number {
  if (progress.finished) return 100;
  return Math.round((placeOf(story, progress).index / storySteps(story).length) * 100);
}
