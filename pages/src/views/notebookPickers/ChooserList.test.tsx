// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ChooserList, type ChooserOption } from "./ChooserList";

afterEach(cleanup);

function option(key: string, done = false): ChooserOption {
  return { key, icon: null, label: `Book ${key}`, secondary: "", done, onChoose: vi.fn() };
}

function Harness({ options, emptyText }: { options: ChooserOption[]; emptyText?: string }) {
  const [query, setQuery] = useState("");
  return <ChooserList query={query} onQuery={setQuery} placeholder="Search notebooks…" options={options} emptyText={emptyText} />;
}

const field = () => screen.getByRole("combobox", { name: "Search notebooks…" });
const activeLabel = () => screen.getAllByRole("option").find((o) => o.getAttribute("aria-selected") === "true")?.textContent;

describe("ChooserList", () => {
  it("focuses its field and moves the active option with the arrows, stopping at the ends", () => {
    render(<Harness options={[option("a"), option("b"), option("c")]} />);
    expect(document.activeElement).toBe(field());
    expect(activeLabel()).toBe("Book a");
    fireEvent.keyDown(field(), { key: "ArrowUp" });
    expect(activeLabel()).toBe("Book a");
    for (let i = 0; i < 4; i++) fireEvent.keyDown(field(), { key: "ArrowDown" });
    expect(activeLabel()).toBe("Book c");
  });

  it("goes back to the first option whenever the query changes", () => {
    render(<Harness options={[option("a"), option("b")]} />);
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    fireEvent.change(field(), { target: { value: "bo" } });
    expect(activeLabel()).toBe("Book a");
  });

  it("chooses the active option with Enter, but not while text is being composed", () => {
    const options = [option("a"), option("b")];
    render(<Harness options={options} />);
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    fireEvent.keyDown(field(), { key: "Enter", isComposing: true });
    expect(options[1].onChoose).not.toHaveBeenCalled();
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(options[1].onChoose).toHaveBeenCalledOnce();
  });

  it("makes the hovered option active and chooses it on a click; a done option cannot be chosen", () => {
    const options = [option("a", true), option("b")];
    render(<Harness options={options} />);
    const [done, open] = screen.getAllByRole("option");
    fireEvent.click(done);
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(options[0].onChoose).not.toHaveBeenCalled();
    expect(done.getAttribute("aria-disabled")).toBe("true");
    fireEvent.mouseMove(open);
    expect(activeLabel()).toBe("Book b");
    fireEvent.click(open);
    expect(options[1].onChoose).toHaveBeenCalledOnce();
  });

  it("shows its empty text as the last row", () => {
    render(<Harness options={[option("a")]} emptyText="No notebook found." />);
    const list = screen.getByRole("listbox");
    expect(list.lastElementChild?.textContent).toBe("No notebook found.");
  });
});
