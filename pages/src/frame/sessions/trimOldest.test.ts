import { describe, expect, it, vi } from "vitest";
import type { StreamWindow } from "../stream/types";
import { createPanelStreams } from "./panelStreams";
import { panelActionsFor } from "./usePanelStream";
import { clearSpots } from "./spots";
import { createStreamSessions } from "./streamSessions";
import { flush, page, sessionDeps } from "./testSessions";

// A followed stream that grew past 400 threads: the page holds 401 roots, oldest first.
const kRoots = 401;
const grown = () =>
  page(false, false, Array.from({ length: kRoots }, (_, i) => [`e${String(i).padStart(3, "0")}`, i] as [string, number]));

async function liveStream() {
  const deps = sessionDeps({ page: vi.fn(async () => grown()) });
  const s = createStreamSessions(deps);
  s.attachStreamSession("c1", "p1");
  await flush();
  return { actions: s.actions, win: () => s.store.getState().session?.win ?? null };
}

async function panelStream() {
  const p = createPanelStreams({
    ...sessionDeps(),
    page: vi.fn(async () => grown()),
    closePanelsOfSubject: () => {},
    sessions: createStreamSessions(sessionDeps()),
    changes: null,
  });
  p.watchPanelStream("c1", "p2");
  await flush();
  return {
    actions: panelActionsFor(p, "c1", "p2"),
    win: (): StreamWindow | null => p.store.getState().streams["p2|c1"]?.win ?? null,
  };
}

describe.each([
  ["the live session", liveStream],
  ["a panel stream", panelStream],
])("trimOldest on %s", (_, open) => {
  it("keeps the newest 300 threads of a window past 400 and marks older ones", async () => {
    clearSpots();
    const { actions, win } = await open();
    expect(win()?.entries).toHaveLength(kRoots);
    actions.trimOldest();
    const trimmed = win()!;
    expect(trimmed.entries).toHaveLength(300);
    expect(trimmed.entries[0].id).toBe("e101");
    expect(trimmed.entries.at(-1)?.id).toBe("e400");
    expect([trimmed.older, trimmed.newer]).toEqual([true, false]);
    actions.trimOldest();
    expect(win()).toBe(trimmed);
  });
});
