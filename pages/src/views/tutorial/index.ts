// The guided tour of tutorial mode: the guide at the window's right edge, its story and
// progress, and the offer of the tutorial on an empty own workspace.
import { tutorialProgress } from "./progressStore";
import { tutorialStory } from "./story";

export { TutorialGuideHost } from "./TutorialGuideHost";
export { TutorialOffer } from "./TutorialOffer";

/** Unfolds the guide at the first chapter. */
export function readFromFirstChapter(): void {
  const progress = tutorialProgress();
  progress.setFolded(false);
  progress.pickChapter(tutorialStory[0].id);
}
