// The guided tour's fixed story, in order.
import { storyEnd } from "./storyEnd";
import { storyStart } from "./storyStart";
import type { TutorialStory } from "./storyTypes";

export const tutorialStory: TutorialStory = [...storyStart, ...storyEnd];
