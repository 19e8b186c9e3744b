// The draft review drawn by the real components in Chromium: the first render of a draft of 60
// sections (the Markdown code already loaded, as it is once the dialog shows), and the line
// difference of two texts of 500 lines that a card shows for a replaced note.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { DraftReview, lineDiff, type DraftSection, type GenerationView } from "@pages/views/conversion";
import { draftSection, draftView } from "@pages/views/conversion/draftFixtures";
import { loadMarkdownPipeline } from "@pages/views/streamView/markdownLoader";

function sections(count: number): DraftSection[] {
  return Array.from({ length: count }, (_, i) =>
    draftSection(`s${i}`, {
      title: `Section ${i} of the harbour notes`,
      body: `Tides at the **north wall** run ${i} minutes late.\n\n- check the buoys\n- log the depth\n\n> written from [t${i}]\n\n\`\`\`\ndepth ${i}\n\`\`\``,
      depth: i % 3,
      sources: [],
    }),
  );
}

const lines = (n: number, changed: number) => Array.from({ length: n }, (_, i) => (i % changed === 0 ? `changed line ${i}` : `line ${i}`)).join("\n");

export async function draftReviewBench() {
  await loadMarkdownPipeline();
  const view: GenerationView = draftView({ sections: sections(60) });
  const renders: number[] = [];
  for (let round = 0; round < 12; round++) {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    const t0 = performance.now();
    flushSync(() => root.render(createElement(DraftReview, { view, onView: () => {} })));
    renders.push(performance.now() - t0);
    root.unmount();
    host.remove();
  }
  const a = lines(500, 1_000_000);
  const b = lines(500, 7);
  const diffs: number[] = [];
  for (let round = 0; round < 20; round++) {
    const t0 = performance.now();
    lineDiff(a, b);
    diffs.push(performance.now() - t0);
  }
  // The first two rounds warm the code up.
  const median = (xs: number[]) => [...xs.slice(2)].sort((x, y) => x - y)[Math.floor((xs.length - 2) / 2)];
  return { firstRender60: median(renders), diff500: median(diffs) };
}
