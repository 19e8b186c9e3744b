// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AnswerComposer } from "../streamView";
import { kUnsentTextNotice, ReaderModeContext } from "./readerModeContext";

afterEach(cleanup);

function box(reader: boolean) {
  const onCancel = vi.fn();
  render(
    createElement(
      ReaderModeContext.Provider,
      { value: reader },
      createElement(AnswerComposer, { onSend: async () => true, onCancel }),
    ),
  );
  return { onCancel, area: screen.getByRole("textbox", { name: "Your answer" }) };
}

describe("Escape in a box with text", () => {
  it("asks once in Reader mode, and gives the text up on the second press", () => {
    const { onCancel, area } = box(true);
    fireEvent.change(area, { target: { value: "half an answer" } });
    fireEvent.keyDown(area, { key: "Escape" });
    expect(onCancel).not.toHaveBeenCalled();
    expect(screen.getByText(kUnsentTextNotice)).toBeTruthy();
    fireEvent.keyDown(area, { key: "Escape" });
    expect(onCancel).toHaveBeenCalledOnce();
  });

  it("cancels at once outside Reader mode, and at once in it when the box is empty", () => {
    const outside = box(false);
    fireEvent.change(outside.area, { target: { value: "text" } });
    fireEvent.keyDown(outside.area, { key: "Escape" });
    expect(outside.onCancel).toHaveBeenCalledOnce();
    cleanup();
    const empty = box(true);
    fireEvent.keyDown(empty.area, { key: "Escape" });
    expect(empty.onCancel).toHaveBeenCalledOnce();
  });
});
