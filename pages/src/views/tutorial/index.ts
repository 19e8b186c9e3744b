// The guided tour of tutorial mode: its story, its progress and what ticks its tasks.
export { tutorialStory } from "./story";
export { tutorialProgress, useTutorialProgress, type TutorialProgressStore } from "./progressStore";
export { startTutorialWatcher } from "./watcher";
export { pageWatcherSources } from "./pageWatcher";
