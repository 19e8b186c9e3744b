import { describe, expect, it } from "vitest";
import { FakeStorage } from "../../frame/appearance/fakes";
import { kProgressKey } from "./progress";
import { createTutorialProgressStore } from "./progressStore";
import { tutorialStory } from "./story";

class CountingStorage extends FakeStorage {
  writes = 0;
  setItem(k: string, v: string) {
    this.writes++;
    super.setItem(k, v);
  }
}

describe("TutorialProgressStore", () => {
  it("writes the record, keys in order, only when it changed", () => {
    const m = new CountingStorage();
    const p = createTutorialProgressStore(tutorialStory, () => m);
    p.advanceProgress({ kind: "branch" });
    p.previous();
    expect(m.writes).toBe(0);
    p.next();
    expect(m.map.get(kProgressKey)).toBe(
      '{"v":1,"chapter":"workspace","step":"contexts","done":{},"memo":{},"finished":false,"collapsed":false}',
    );
    expect(m.writes).toBe(1);
  });

  it("reads what it wrote on the next page start", () => {
    const m = new CountingStorage();
    const p = createTutorialProgressStore(tutorialStory, () => m);
    p.pickChapter("capture");
    p.advanceProgress({ kind: "added", below: false });
    const again = createTutorialProgressStore(tutorialStory, () => m).store.getState();
    expect(again).toEqual(p.store.getState());
    expect(again.done).toEqual({ "capture.bar": ["saved"] });
  });

  it("folding feeds guide-folded, and unfolding keeps the step", () => {
    const m = new CountingStorage();
    const p = createTutorialProgressStore(tutorialStory, () => m);
    p.pickChapter("switch");
    p.setFolded(true);
    expect(p.store.getState()).toMatchObject({ chapter: "switch", step: "panels", collapsed: true });
    expect(p.store.getState().done["switch.panels"]).toEqual(["folded"]);
    p.setFolded(false);
    expect(p.store.getState()).toMatchObject({ chapter: "switch", step: "panels", collapsed: false });
  });

  it("goes on in memory when storage refuses writes or cannot be read", () => {
    const failing = new FakeStorage();
    failing.failWrites = true;
    const p = createTutorialProgressStore(tutorialStory, () => failing);
    p.next();
    expect(p.store.getState().step).toBe("contexts");
    const unreadable = new FakeStorage({ [kProgressKey]: JSON.stringify(p.store.getState()) });
    unreadable.failReads = true;
    expect(createTutorialProgressStore(tutorialStory, () => unreadable).store.getState().step).toBe("what");
  });
});
