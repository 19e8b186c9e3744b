// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { StreamData } from "../../frame/sessions/streamSessions";
import { entry } from "../../frame/stream/fixtures";
import { streamActionsOf } from "../../frame/testing/streamActions";
import { requestReveal, revealRequests } from "../../frame/stream/revealRequests";
import { kFlashClass, kJumpLatest, kLoadingOlder, StreamList } from "./StreamList";

afterEach(cleanup);

const MIN = 60_000;
// Noon today, so every item lies on the same day whenever the test runs.
const now = new Date().setHours(12, 0, 0, 0);

const actions = () => streamActionsOf(() => vi.fn());

function data(over: Partial<StreamData["win"] & object> = {}, more: Partial<StreamData> = {}): StreamData {
  return {
    head: { references: [], checkpoints: [] },
    win: { entries: [], links: [], older: false, newer: false, flat: false, ...over },
    filter: null,
    status: "ready",
    loadingOlder: false,
    loadingNewer: false,
    ...more,
  };
}

const thought = (id: string, at: number) => ({ ...entry(id, at, { kind: "thought" }), body: id });

describe("the stream list", () => {
  it("invites a first thought when the context is empty, and says less under a filter", () => {
    render(<StreamList contextId="c" panelId="p" data={data()} actions={actions()} />);
    expect(screen.getByText(/Nothing here yet\. Write below, or capture from anywhere with/)).toBeTruthy();
    cleanup();
    render(<StreamList contextId="c" panelId="p" data={data({}, { filter: { questions: "open" } })} actions={actions()} />);
    expect(screen.getByText("Nothing here right now.")).toBeTruthy();
  });

  it("puts today's header over the first item and the time on a group's first row only", () => {
    const entries = [thought("one", now - 30 * MIN), thought("two", now - 25 * MIN), thought("three", now - 5 * MIN)];
    const { container } = render(<StreamList contextId="c" panelId="p" data={data({ entries })} actions={actions()} />);
    expect(screen.getAllByText("Today").length).toBe(1);
    const times = [...container.querySelectorAll("[data-entry] time")].map((t) => t.className.includes("opacity-0"));
    expect(times).toEqual([false, true, false]);
    expect(container.querySelectorAll("hr").length).toBe(1);
  });

  it("shows the loading line at the older edge and jumps to the latest page when not at the newest end", () => {
    const act = actions();
    render(
      <StreamList
        contextId="c"
        panelId="p"
        data={data({ entries: [thought("a", now)], older: true, newer: true }, { loadingOlder: true })}
        actions={act}
      />,
    );
    expect(screen.getByText(kLoadingOlder)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: kJumpLatest }));
    expect(act.jumpLatest).toHaveBeenCalledTimes(1);
  });

  it("answers the composer's scroll request for its own context and panel only", () => {
    const act = actions();
    render(<StreamList contextId="c" panelId="p" data={data({ entries: [thought("a", now)], newer: true })} actions={act} />);
    window.dispatchEvent(new CustomEvent("mor:scroll-latest", { detail: { contextId: "c", panel: "other" } }));
    expect(act.jumpLatest).not.toHaveBeenCalled();
    window.dispatchEvent(new CustomEvent("mor:scroll-latest", { detail: { contextId: "c", panel: "p" } }));
    expect(act.jumpLatest).toHaveBeenCalledTimes(1);
  });
});

describe("the stream list under a view filter", () => {
  it("with Files alone shows every attachment of the context and no thoughts", () => {
    const refs = [
      { id: "old", kind: "attachment", title: "old.png", locator: "", mime: "image/png", size: 1, created_at: now - 90 * MIN },
      { id: "web", kind: "link", title: "a link", locator: "", mime: null, size: null, created_at: now - 80 * MIN },
    ];
    const win = { entries: [thought("recent", now)], older: true };
    const { container, rerender } = render(
      <StreamList contextId="c" panelId="p" data={data(win, { head: { references: refs, checkpoints: [] } })} actions={actions()} />,
    );
    // Unfiltered, the old file lies before the window's span.
    expect([...container.querySelectorAll("[data-item-key]")].map((e) => e.getAttribute("data-item-key"))).toEqual(["thought:recent"]);
    rerender(
      <StreamList
        contextId="c"
        panelId="p"
        data={data(win, { head: { references: refs, checkpoints: [] } })}
        actions={actions()}
        viewFilter={{ files: true }}
      />,
    );
    expect([...container.querySelectorAll("[data-item-key]")].map((e) => e.getAttribute("data-item-key"))).toEqual(["file:old"]);
  });

  it("flashes a revealed thought that is shown, and loads the window around one that is not, once", () => {
    vi.useFakeTimers();
    const act0 = actions();
    const entries = [thought("one", now - 30 * MIN), thought("two", now - 5 * MIN)];
    const { container } = render(<StreamList contextId="c" panelId="p" data={data({ entries })} actions={act0} />);
    act(() => void requestReveal("p", "c", "one", `${now - 30 * MIN}:one`));
    expect(container.querySelector('[data-entry="one"]')!.classList.contains(kFlashClass)).toBe(true);
    expect(revealRequests.getState().requests.p).toBeUndefined();
    act(() => void vi.advanceTimersByTime(1800));
    expect(container.querySelector('[data-entry="one"]')!.classList.contains(kFlashClass)).toBe(false);

    act(() => void requestReveal("p", "c", "gone", "5:root", 600));
    act(() => void vi.advanceTimersByTime(599));
    expect(act0.jumpAround).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(act0.jumpAround).toHaveBeenCalledWith("5:root");
    // Another panel's request is not this list's.
    act(() => void requestReveal("q", "c", "one", null));
    expect(revealRequests.getState().requests.q).toBeDefined();
    vi.useRealTimers();
  });
});

describe("the stream list paging up", () => {
  it("draws an older page that lands above over the next frames, and a few new items at once", () => {
    // Times from within today's 14 hours, so no day header comes or goes.
    const roots = (prefix: string, count: number, first: number) =>
      Array.from({ length: count }, (_, i) => thought(`${prefix}${i}`, first + i * MIN));
    const shown = roots("s", 10, now - 100 * MIN);
    const older = roots("o", 45, now - 200 * MIN);
    const keys = () => [...container.querySelectorAll("[data-item-key]")].map((e) => e.getAttribute("data-item-key"));
    // Frames run by hand: each step runs the callbacks asked for since the last one.
    let queued: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => queued.push(cb));
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
    const frame = () =>
      act(() => {
        const run = queued;
        queued = [];
        for (const cb of run) cb(0);
      });
    const { container, rerender } = render(
      <StreamList contextId="c" panelId="p" data={data({ entries: shown, older: true })} actions={actions()} />,
    );
    rerender(<StreamList contextId="c" panelId="p" data={data({ entries: [...older, ...shown], older: true })} actions={actions()} />);
    expect(keys()).toHaveLength(10);
    const counts: number[] = [];
    for (let i = 0; i < 3; i++) {
      frame();
      counts.push(keys().length);
    }
    expect(counts).toEqual([30, 50, 55]);
    expect(keys()[0]).toBe("thought:o0");

    const fewer = roots("f", 3, now - 300 * MIN);
    rerender(
      <StreamList contextId="c" panelId="p" data={data({ entries: [...fewer, ...older, ...shown], older: true })} actions={actions()} />,
    );
    expect(keys()).toHaveLength(58);
    vi.restoreAllMocks();
  });
});
