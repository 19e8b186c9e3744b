// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { loadMarkdownPipeline } from "./markdownLoader";
import { MarkdownView } from "./MarkdownView";

afterEach(cleanup);
beforeAll(async () => {
  await act(async () => {
    await loadMarkdownPipeline();
  });
});

describe("task-list boxes", () => {
  it.each([
    ["a thought", { entryId: "t1" }],
    ["a note", { className: "md-doc" }],
  ])("in %s are read-only md-check boxes that say whether they are ticked", (_where, props) => {
    const { container } = render(<MarkdownView text={"- [x] oil the hinges\n- [ ] sweep the porch"} {...props} />);
    const boxes = [...container.querySelectorAll("li > .md-check")];
    expect(boxes.map((b) => [b.getAttribute("role"), b.getAttribute("aria-checked"), b.getAttribute("aria-readonly")])).toEqual([
      ["checkbox", "true", "true"],
      ["checkbox", "false", "true"],
    ]);
    expect(container.querySelector("input")).toBeNull();
    expect(container.querySelector("li")?.textContent).toBe(" oil the hinges");
  });
});
