// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeBridge, settle } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { deleteQuote, DeleteThoughtDialog } from "./DeleteThoughtDialog";
import { readingMark, readingMarks } from "../../frame/workspace/readingMarks";

let fake: FakeBridge;

beforeEach(() => {
  fake = new FakeBridge();
  Object.defineProperty(window, "__morBridge", { value: fake.object, configurable: true });
  readingMarks.setState({ marks: {} });
  uiStore.setState({ dialog: null, toasts: [] });
});

afterEach(cleanup);

const open = (below: number, answersKept: number) =>
  render(
    <DeleteThoughtDialog
      panel="p"
      contextId="c"
      entryId="e1"
      next="e0"
      label={"  Where   does the\nmeltwater go?  "}
      below={below}
      answersKept={answersKept}
    />,
  );

describe("the delete dialog", () => {
  it("names one thought below in the singular, and says how it comes back", () => {
    open(1, 0);
    expect(screen.getByText("Delete this thought and everything below it?")).toBeTruthy();
    expect(screen.getByText("Where does the meltwater go?")).toBeTruthy();
    expect(screen.getByText("1 thought below").tagName).toBe("STRONG");
    expect(screen.getByText("Ctrl+Z in Reader mode, or Recently deleted in Settings, brings it back.")).toBeTruthy();
  });

  it("asks about a question whose answers stay, naming their number", () => {
    open(0, 2);
    expect(screen.getByText("Delete this question?")).toBeTruthy();
    expect(screen.getByText("The 2 answers are not deleted: they stay as notes of their own.")).toBeTruthy();
    cleanup();
    open(0, 1);
    expect(screen.getByText("Its answer is not deleted: it stays as a note of its own.")).toBeTruthy();
  });

  it("moves between its buttons with the arrows, starting on Cancel", () => {
    open(2, 0);
    const cancel = screen.getByRole("button", { name: "Cancel" });
    const remove = screen.getByRole("button", { name: "Delete" });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(cancel, { key: "ArrowRight" });
    expect(document.activeElement).toBe(remove);
    fireEvent.keyDown(remove, { key: "ArrowLeft" });
    expect(document.activeElement).toBe(cancel);
  });

  it("sends one deletion for two quick presses, moves the focus and closes", async () => {
    uiStore.getState().openDialog({ type: "delete-thought", panel: "p", contextId: "c", entryId: "e1", next: "e0", label: "x", below: 2, answersKept: 0 });
    open(2, 0);
    const remove = screen.getByRole("button", { name: "Delete" });
    await act(async () => {
      fireEvent.click(remove);
      fireEvent.click(remove);
      await settle();
    });
    expect(fake.calls.filter((c) => c.cmd === "entry_delete")).toHaveLength(1);
    expect(readingMark("p", "c")).toEqual({ id: "e0", cursor: null });
    expect(uiStore.getState().dialog).toBeNull();
  });

  it("quotes the thought on one line, cut at 240 characters", () => {
    expect(deleteQuote("  a \n\n b\tc ")).toBe("a b c");
    expect(deleteQuote("x".repeat(241))).toBe("x".repeat(240) + "…");
    expect(deleteQuote("x".repeat(240))).toBe("x".repeat(240));
  });
});
