// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { filtersOn, filterToggleTexts } from "./FilterToggle";
import { StreamFilterBar } from "./StreamFilterBar";
import { kZeroLevel, type BarCounts, type LevelCounts } from "../../frame/stream/viewFilter";

afterEach(cleanup);

const zero = kZeroLevel;
const counts = (all: Partial<LevelCounts>, files = 0): BarCounts => ({
  all: { ...zero, ...all },
  top: { ...zero, ...all },
  notebooks: 0,
  files,
});

describe("the filter bar", () => {
  it("is not drawn when the context has nothing to filter", () => {
    const { container } = render(<StreamFilterBar filter={{}} counts={counts({ questions_answered: 0 })} onChange={() => {}} />);
    expect(container.querySelector("[data-filter-bar]")).toBeNull();
  });

  it("toggles a plain key and clears everything, keeping a spent choice out of sight", () => {
    const onChange = vi.fn();
    render(<StreamFilterBar filter={{ questions: "open" }} counts={counts({ questions_answered: 1, insights: 2 }, 1)} onChange={onChange} />);
    // The spent open-questions choice is not shown: the button reads as unset and nothing can be cleared.
    expect(screen.getByRole("button", { name: "Questions" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Clear all filters" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "2 insights" }));
    expect(onChange).toHaveBeenLastCalledWith({ questions: "open", insights: true });
  });

  it("shows the levels and clear buttons while a value acts", () => {
    const onChange = vi.fn();
    render(<StreamFilterBar filter={{ insights: true }} counts={counts({ insights: 2 })} onChange={onChange} />);
    expect(screen.getByRole("button", { name: "All levels" }).title).toBe("Looking at thoughts at every level");
    fireEvent.click(screen.getByRole("button", { name: "Clear all filters" }));
    expect(onChange).toHaveBeenLastCalledWith({});
  });
});

describe("the filter toggle", () => {
  it("names the filters on, the level not counted", () => {
    expect(filtersOn({ questions: "open", insights: true, levels: "top" })).toBe(2);
    expect([0, 1, 2].map(filterToggleTexts)).toEqual([
      { name: "Filters", tooltip: "Filter the thoughts" },
      { name: "Filters, 1 on", tooltip: "1 filter on" },
      { name: "Filters, 2 on", tooltip: "2 filters on" },
    ]);
  });
});
