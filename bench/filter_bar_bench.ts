// The stream filter bar in Chromium: one fitting pass (measuring every button and choosing
// how many stay in the row) after each change of the bar's width.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { measureFilterFit, StreamFilterBar } from "@pages/views/streamView/StreamFilterBar";
import { kZeroLevel, type BarCounts } from "@pages/frame/stream/viewFilter";

const counts: BarCounts = {
  all: { ...kZeroLevel, questions_open: 12, questions_in_progress: 3, questions_answered: 40, actions_open: 7, actions_completed: 20, insights: 9, facts: 4, stray_open: 31, stray_considered: 5 },
  top: { ...kZeroLevel, questions_open: 8, questions_in_progress: 2, questions_answered: 30, actions_open: 5, actions_completed: 15, insights: 6, facts: 3, stray_open: 22, stray_considered: 4 },
  notebooks: 6,
  files: 11,
};

export function filterBarBench() {
  const host = document.createElement("div");
  document.body.appendChild(host);
  const root = createRoot(host);
  flushSync(() => root.render(createElement(StreamFilterBar, { filter: { questions: "open", facts: true }, counts, onChange: () => {} })));
  const row = host.querySelector<HTMLElement>("[data-filter-row]")!;
  const copy = host.querySelector<HTMLElement>("[data-filter-measure]")!;
  const widths = [900, 640, 480, 360, 300, 240, 200, 520, 760];
  const samples: number[] = [];
  const fits: number[] = [];
  for (let round = 0; round < 40; round++)
    for (const w of widths) {
      host.style.width = `${w}px`;
      const t0 = performance.now();
      const n = measureFilterFit(row, copy, { levels: true, clear: true });
      samples.push(performance.now() - t0);
      if (round === 0) fits.push(n);
    }
  root.unmount();
  host.remove();
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(samples.length / 2)], p95: samples[Math.floor(samples.length * 0.95)], fits };
}
