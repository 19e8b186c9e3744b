// What the guide shows, worked out from the story and the progress.
import type { ShortcutKeys } from "../../frame/app/environmentStore";
import type { Step, TutorialStory } from "./storyTypes";

export const kUseButtonsInstead = " Use the buttons at the bottom of the left bar instead.";

/** The registration errors of the global shortcuts the step's texts show, as one warning line. */
export function shortcutWarning(step: Step, keys: ShortcutKeys | null): string | null {
  if (!keys) return null;
  const texts = JSON.stringify([step.body, step.why ?? []]);
  const errors: string[] = [];
  if (texts.includes("{global:capture}") && keys.captureError) errors.push(keys.captureError);
  if (texts.includes("{global:switch}") && keys.switchError) errors.push(keys.switchError);
  return errors.length === 0 ? null : errors.join(" ") + kUseButtonsInstead;
}

export const foldedStripText = (chapterNumber: number, count: number) =>
  `Tutorial · demo data · ${chapterNumber}/${count}`;

export const chapterMenuName = (chapterNumber: number, count: number, title: string) =>
  `Chapter ${chapterNumber} of ${count}: ${title}. Go to another chapter`;

export function nextButton(last: boolean, complete: boolean): { label: string; main: boolean } {
  if (complete) return { label: last ? "Finish" : "Next", main: true };
  return { label: last ? "Skip and finish" : "Skip step", main: false };
}

export function taskLabel(label: string, optional: boolean | undefined): string {
  return optional ? `${label} (optional)` : label;
}

export const chapterNumberOf = (story: TutorialStory, chapterId: string) =>
  story.findIndex((c) => c.id === chapterId) + 1;
