// The tour's progress for the page: one update path that keeps the record and writes it to
// the tutorial's page storage whenever it changes. A write that fails is ignored; the tour
// goes on in memory.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";
import {
  advanceProgress,
  kProgressKey,
  loadProgress,
  nextStep,
  pickChapter,
  previousStep,
  setFolded,
  type TutorialProgress,
} from "./progress";
import { tutorialStory } from "./story";
import type { TutorialEvent, TutorialStory } from "./storyTypes";

export interface TutorialProgressStore {
  store: StoreApi<TutorialProgress>;
  advanceProgress(event: TutorialEvent): void;
  next(): void;
  previous(): void;
  pickChapter(chapterId: string): void;
  setFolded(folded: boolean): void;
}

function readStored(storage: () => PageStorage | undefined): string | null {
  try {
    return storage()?.getItem(kProgressKey) ?? null;
  } catch {
    return null;
  }
}

export function createTutorialProgressStore(
  story: TutorialStory = tutorialStory,
  storage: () => PageStorage | undefined = browserStorage,
): TutorialProgressStore {
  const store = createStore<TutorialProgress>(() => loadProgress(story, readStored(storage)));
  const update = (change: (old: TutorialProgress) => TutorialProgress) => {
    const old = store.getState();
    const next = change(old);
    if (next === old) return;
    store.setState(next, true);
    try {
      storage()?.setItem(kProgressKey, JSON.stringify(next));
    } catch {
      // kept in memory for this page
    }
  };
  return {
    store,
    advanceProgress: (event) => update((p) => advanceProgress(story, p, event)),
    next: () => update((p) => nextStep(story, p)),
    previous: () => update((p) => previousStep(story, p)),
    pickChapter: (id) => update((p) => pickChapter(story, p, id)),
    setFolded(folded) {
      update((p) => setFolded(p, folded));
      if (folded) update((p) => advanceProgress(story, p, { kind: "guide-folded" }));
    },
  };
}

let pageStore: TutorialProgressStore | undefined;

/** The page's one progress store, read from storage the first time the tour needs it. */
export function tutorialProgress(): TutorialProgressStore {
  pageStore ??= createTutorialProgressStore();
  return pageStore;
}

export function useTutorialProgress<T>(selector: (progress: TutorialProgress) => T): T {
  return useStore(tutorialProgress().store, selector);
}
