// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { dataStore, type ContextSummary } from "../../frame/store/dataStore";
import { StartView } from "./StartView";

afterEach(cleanup);
const context = (id: string, finished: string | null = null, note: string | null = null) =>
  ({ id, title: `Title ${id}`, finished, last_active_at: Date.now(), last_checkpoint_note: note }) as ContextSummary;

describe("StartView", () => {
  it("draws nothing before the store is loaded, and the welcome without contexts", () => {
    dataStore.setState({ loaded: false, contexts: [] });
    const { container, rerender } = render(<StartView />);
    expect(container.textContent).toBe("");
    dataStore.setState({ loaded: true });
    rerender(<StartView />);
    expect(container.querySelector("h2")?.textContent).toBe("Think freely.");
    expect(container.textContent).toContain("Start your first context");
  });

  it("offers the first four unfinished contexts with their last checkpoint note", () => {
    dataStore.setState({
      loaded: true,
      contexts: [context("a", null, "halfway"), context("b", "completed"), context("c"), context("d"), context("e"), context("f")],
    });
    const { container } = render(<StartView />);
    expect(container.querySelector("h2")?.textContent).toBe("Pick up where you left off");
    const titles = [...container.querySelectorAll("button span:first-child")].map((s) => s.textContent);
    expect(titles).toEqual(["Title a", "Title c", "Title d", "Title e"]);
    expect(container.textContent).toContain("“halfway” · just now");
  });
});
