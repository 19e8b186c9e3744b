import { expect, it } from "vitest";
import { readFromFirstChapter } from ".";
import { tutorialProgress } from "./progressStore";

it("unfolds the guide at the first chapter, keeping what was done", () => {
  const progress = tutorialProgress();
  progress.pickChapter("capture");
  progress.advanceProgress({ kind: "added", below: false });
  progress.setFolded(true);
  readFromFirstChapter();
  expect(progress.store.getState()).toMatchObject({ chapter: "welcome", step: "what", collapsed: false, finished: false });
  expect(progress.store.getState().done["capture.bar"]).toEqual(["saved"]);
});
