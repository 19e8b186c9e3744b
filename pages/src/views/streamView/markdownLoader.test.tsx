// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { loadMarkdownPipeline } from "./markdownLoader";
import { MarkdownView } from "./MarkdownView";

afterEach(cleanup);

describe("a Markdown body before and after the renderer's chunk is in", () => {
  it("shows the text as it stands, then draws it as Markdown in place", async () => {
    const { container } = render(<MarkdownView text={"# Plan\n\n- **first** step"} entryId="t1" />);
    const box = container.firstElementChild!;
    expect(box.textContent).toBe("# Plan\n\n- **first** step");
    expect(box.querySelector("strong")).toBeNull();

    await act(async () => {
      await loadMarkdownPipeline();
    });
    expect(container.querySelector("h4")?.textContent).toBe("Plan");
    expect(container.querySelector("li strong")?.textContent).toBe("first");
  });

  it("draws at once once the chunk is in", () => {
    const { container } = render(<MarkdownView text={"*quick*"} />);
    expect(container.querySelector("em")?.textContent).toBe("quick");
  });
});

describe("the renderer's chunk before any Markdown body asks for it", () => {
  afterEach(() => {
    vi.doUnmock("./markdownPipeline");
    vi.resetModules();
  });

  it("stays out until the user first presses a key or a pointer button, and loads once", async () => {
    vi.resetModules();
    let loads = 0;
    vi.doMock("./markdownPipeline", () => {
      loads += 1;
      return {};
    });
    const { preloadMarkdownOnFirstActivity } = await import("./markdownLoader");
    const page = new EventTarget() as Window;
    preloadMarkdownOnFirstActivity(page);
    page.dispatchEvent(new Event("pointermove"));
    await new Promise((done) => setTimeout(done, 20));
    expect(loads).toBe(0);

    for (const type of ["keydown", "pointerdown", "keydown"]) page.dispatchEvent(new Event(type));
    await vi.waitFor(() => expect(loads).toBe(1));
  });
});
