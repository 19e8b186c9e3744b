// Switch mode's rows recomputed for each keystroke of a query over 1,000, 2,000 and 4,000
// contexts, with three note hits: the time a keystroke costs, and how it grows with the list.
import { switchRows, type BarContext } from "@pages/views/capture/barModel";

const kWords = ["kiln", "glaze", "studio", "clay", "orders", "fair", "raku", "tiles", "wheel", "ledger"];
const kTyped = "glaze stu";

function contexts(count: number): BarContext[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `c${i}`,
    title: `${kWords[i % kWords.length]} ${kWords[(i * 7) % kWords.length]} ${i}`,
    finished: i % 9 === 0 ? "completed" : null,
    last_active_at: i,
  }));
}

const hits = [1, 2, 3].map((n) => ({ context_id: `n${n}`, context_title: `Notes ${n}`, snippet: "a «glaze» note" }));

/** Median milliseconds of one keystroke (the rows for each prefix of the typed text) over `count` contexts. */
function perKeystroke(count: number): number {
  const list = contexts(count);
  const samples: number[] = [];
  for (let run = 0; run < 25; run++) {
    for (let end = 1; end <= kTyped.length; end++) {
      const t0 = performance.now();
      switchRows(list, kTyped.slice(0, end), "c5", end >= 2 ? hits : []);
      if (run >= 5) samples.push(performance.now() - t0);
    }
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

export function switchRowsBench(): { contexts1000: number; contexts2000: number; contexts4000: number } {
  return { contexts1000: perKeystroke(1000), contexts2000: perKeystroke(2000), contexts4000: perKeystroke(4000) };
}
