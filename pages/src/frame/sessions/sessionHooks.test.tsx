// @vitest-environment happy-dom
import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createPanelStreams, type PanelStreamDeps } from "./panelStreams";
import { clearSpots } from "./spots";
import { createStreamSessions } from "./streamSessions";
import { flush, page, sessionDeps } from "./testSessions";
import { usePanelStream } from "./usePanelStream";
import { useStreamSession } from "./useStreamSession";

beforeEach(() => clearSpots());

describe("useStreamSession", () => {
  it("gives the session once loaded and re-attaches when the context changes", async () => {
    const deps = sessionDeps();
    const sessions = createStreamSessions(deps);
    const { result, rerender, unmount } = renderHook(({ id }) => useStreamSession(id, "p", sessions), {
      initialProps: { id: "c1" },
    });
    expect(result.current).toBeNull();
    await act(flush);
    expect(result.current?.id).toBe("c1");
    rerender({ id: "c2" });
    expect(result.current).toBeNull();
    await act(flush);
    expect(result.current?.id).toBe("c2");
    expect(sessions.cache.has("c1")).toBe(true);
    unmount();
    expect(sessions.store.getState().session).toBeNull();
  });
});

describe("usePanelStream", () => {
  it("watches while mounted and its actions reach its own stream", async () => {
    const sessions = createStreamSessions(sessionDeps());
    const pageCall = vi.fn(async (_q: unknown) => page(true, false));
    const streams = createPanelStreams({
      head: async (id: string) => ({ id }),
      page: pageCall,
      sessions,
      changes: null,
    } as Partial<PanelStreamDeps>);
    const { result, unmount } = renderHook(() => usePanelStream("c1", "p2", streams));
    await act(flush);
    expect(result.current.stream?.status).toBe("ready");
    await act(async () => {
      await result.current.actions.loadOlder();
    });
    expect(pageCall.mock.calls[1][0]).toMatchObject({ context_id: "c1", before: "10:e1" });
    unmount();
    expect(streams.store.getState().streams).toEqual({});
    expect(streams.watches.size).toBe(0);
  });
});
