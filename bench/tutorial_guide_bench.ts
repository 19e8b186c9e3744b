// The tutorial guide: `eventsFromChanges` over one batch of 500 change events (thoughts added,
// edited, deleted and linked, captures and notebooks), and the guide's first render, open on a
// step with its tasks, from a fresh root each time.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { createEnvironmentStore } from "@pages/frame/app/environmentStore";
import type { ChangeEvent } from "@pages/frame/changes/changeTypes";
import { eventsFromChanges } from "@pages/views/tutorial/eventsFromChanges";
import { fakeSources } from "@pages/views/tutorial/fakeSources";
import { createTutorialProgressStore } from "@pages/views/tutorial/progressStore";
import { tutorialStory } from "@pages/views/tutorial/story";
import { TutorialGuide } from "@pages/views/tutorial/TutorialGuide";

const median = (samples: number[]) => [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)];

function batch(size: number): ChangeEvent[] {
  const kinds: [string, ChangeEvent["op"]][] = [
    ["entry", "created"],
    ["entry", "updated"],
    ["entry", "deleted"],
    ["link", "created"],
    ["capture", "created"],
    ["exploration", "created"],
  ];
  return Array.from({ length: size }, (_, i) => {
    const [entity, op] = kinds[i % kinds.length];
    const ends =
      entity === "link"
        ? [
            { entity: "entry", id: `e${i}`, context_id: "c1" },
            { entity: i % 12 === 3 ? "capture" : "entry", id: `e${i + 1}`, context_id: "c1" },
          ]
        : [];
    return { entity, op, id: `${entity}${i}`, context_id: "c1", parent_id: i % 4 ? null : "e0", ends };
  });
}

function eventsMs(): number {
  const events = batch(500);
  const samples: number[] = [];
  for (let run = 0; run < 60; run++) {
    const deleted = new Set<string>();
    const t0 = performance.now();
    eventsFromChanges(events, deleted);
    if (run >= 10) samples.push(performance.now() - t0);
  }
  return median(samples);
}

function firstRenderMs(): number {
  const samples: number[] = [];
  const commands = { enterTutorial: async () => {}, exitTutorial: async () => {}, resetTutorial: async () => {} };
  for (let run = 0; run < 25; run++) {
    const memory = new Map<string, string>();
    const storage = {
      getItem: (k: string) => memory.get(k) ?? null,
      setItem: (k: string, v: string) => void memory.set(k, v),
      removeItem: (k: string) => void memory.delete(k),
      key: () => null,
      length: 0,
    };
    const progress = createTutorialProgressStore(tutorialStory, () => storage);
    progress.pickChapter("reader");
    const environment = createEnvironmentStore({ getEnvironment: async () => null, getSettings: async () => ({}) });
    const { sources } = fakeSources();
    const box = document.createElement("div");
    box.style.cssText = "display:flex;height:700px;width:1200px";
    document.body.append(box);
    const root = createRoot(box);
    const t0 = performance.now();
    flushSync(() => root.render(createElement(TutorialGuide, { progress, environment, commands, sources: () => sources })));
    const elapsed = performance.now() - t0;
    if (run >= 5) samples.push(elapsed);
    root.unmount();
    box.remove();
  }
  return median(samples);
}

export function tutorialGuideBench(): { events500Ms: number; firstRenderMs: number } {
  return { events500Ms: eventsMs(), firstRenderMs: firstRenderMs() };
}
