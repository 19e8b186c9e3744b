// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { FilesAndLinksList, kFilesAndLinksLabel, type ListedRef } from "./FilesAndLinksList";

let fake: FakeBridge;
beforeEach(() => {
  fake = new FakeBridge();
  Object.defineProperty(window, "__morBridge", { value: fake.object, configurable: true });
});
afterEach(cleanup);

const refs: ListedRef[] = [
  { id: "u", kind: "url", title: "", locator: "https://example.test/maps" },
  { id: "f", kind: "file", title: "Budget", locator: "/home/sam/budget.ods" },
  { id: "a", kind: "attachment", title: "kiln.jpg", locator: "ab12" },
  { id: "t", kind: "text", title: "Door code", locator: "door code 4471" },
];

describe("the Files & links row", () => {
  it("draws nothing for no references", () => {
    expect(render(<FilesAndLinksList refs={[]} />).container.innerHTML).toBe("");
  });

  it("shows the title, or the locator when there is none, each with its locator as the tooltip", () => {
    render(<FilesAndLinksList refs={refs} />);
    expect(screen.getByText(kFilesAndLinksLabel)).toBeTruthy();
    const shown = refs.map((r) => screen.getByTitle(r.locator).textContent);
    expect(shown).toEqual(["https://example.test/maps", "Budget", "kiln.jpg", "Door code"]);
    expect(screen.getByTitle("door code 4471").hasAttribute("disabled")).toBe(true);
  });

  it("opens a link outside, a file or attachment with its program, and removes a text without asking", () => {
    render(<FilesAndLinksList refs={refs} />);
    for (const r of refs.slice(0, 3)) fireEvent.click(screen.getByTitle(r.locator));
    fireEvent.click(screen.getAllByRole("button", { name: "Remove" })[3]);
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["open_external", { url: "https://example.test/maps" }],
      ["ref_open", { id: "f" }],
      ["ref_open", { id: "a" }],
      ["ref_delete", { id: "t" }],
    ]);
  });
});
