// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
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
