import { describe, expect, it } from "vitest";
import type { PageStorage } from "../../frame/appearance/pageStorage";
import { kProgressKey } from "./progress";
import { createTutorialProgressStore } from "./progressStore";
import { tutorialStory } from "./story";

function memoryStorage(initial: Record<string, string> = {}, failWrites = false) {
  const items = new Map(Object.entries(initial));
  let writes = 0;
  const storage: PageStorage = {
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => {
      writes++;
      if (failWrites) throw new Error("quota");
      items.set(k, v);
    },
    removeItem: (k) => void items.delete(k),
    key: () => null,
    length: 0,
  };
  return { storage, items, writes: () => writes };
}

describe("TutorialProgressStore", () => {
  it("writes the record, keys in order, only when it changed", () => {
    const m = memoryStorage();
    const p = createTutorialProgressStore(tutorialStory, () => m.storage);
    p.advanceProgress({ kind: "branch" });
    p.previous();
    expect(m.writes()).toBe(0);
    p.next();
    expect(m.items.get(kProgressKey)).toBe(
      '{"v":1,"chapter":"workspace","step":"contexts","done":{},"memo":{},"finished":false,"collapsed":false}',
    );
    expect(m.writes()).toBe(1);
  });

  it("reads what it wrote on the next page start", () => {
    const m = memoryStorage();
    const p = createTutorialProgressStore(tutorialStory, () => m.storage);
    p.pickChapter("capture");
    p.advanceProgress({ kind: "added", below: false });
    const again = createTutorialProgressStore(tutorialStory, () => m.storage).store.getState();
    expect(again).toEqual(p.store.getState());
    expect(again.done).toEqual({ "capture.bar": ["saved"] });
  });

  it("folding feeds guide-folded, and unfolding keeps the step", () => {
    const m = memoryStorage();
    const p = createTutorialProgressStore(tutorialStory, () => m.storage);
    p.pickChapter("switch");
    p.setFolded(true);
    expect(p.store.getState()).toMatchObject({ chapter: "switch", step: "panels", collapsed: true });
    expect(p.store.getState().done["switch.panels"]).toEqual(["folded"]);
    p.setFolded(false);
    expect(p.store.getState()).toMatchObject({ chapter: "switch", step: "panels", collapsed: false });
  });

  it("goes on in memory when storage refuses writes or cannot be read", () => {
    const failing = memoryStorage({}, true);
    const p = createTutorialProgressStore(tutorialStory, () => failing.storage);
    p.next();
    expect(p.store.getState().step).toBe("contexts");
    const unreadable: PageStorage = { ...failing.storage, getItem: () => { throw new Error("denied"); } };
    expect(createTutorialProgressStore(tutorialStory, () => unreadable).store.getState().step).toBe("what");
  });
});
