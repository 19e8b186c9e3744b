// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { Button } from "./Button";
import { DialogBody, DialogFooter, DialogFrame, type DialogFrameProps } from "./DialogFrame";
import { Input } from "./Input";

afterEach(cleanup);

function Harness(props: Partial<DialogFrameProps>) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open it</button>
      <button id="elsewhere">Elsewhere</button>
      <DialogFrame title="Rename folder" description="Inside Work" open={open} onOpenChange={setOpen} {...props}>
        <DialogBody>
          <Input aria-label="Name" />
        </DialogBody>
        <DialogFooter>
          <Button>Save</Button>
        </DialogFooter>
      </DialogFrame>
    </>
  );
}

function openDialog(props: Partial<DialogFrameProps> = {}) {
  render(<Harness {...props} />);
  const opener = screen.getByText("Open it");
  opener.focus();
  fireEvent.click(opener);
  return { opener, dialog: screen.getByRole("dialog") };
}

describe("DialogFrame", () => {
  it("is a titled dialog whose description is not announced as its description", () => {
    const { dialog } = openDialog();
    expect(dialog.getAttribute("aria-labelledby")).toBeTruthy();
    expect(document.getElementById(dialog.getAttribute("aria-labelledby")!)?.textContent).toBe("Rename folder");
    expect(dialog.hasAttribute("aria-describedby")).toBe(false);
    expect(screen.getByText("Inside Work")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
  });

  it("takes the focus into the dialog and keeps Tab inside it", () => {
    const { dialog } = openDialog();
    expect(dialog.contains(document.activeElement)).toBe(true);
    const save = screen.getByText("Save");
    save.focus();
    fireEvent.keyDown(save, { key: "Tab" });
    expect(dialog.contains(document.activeElement)).toBe(true);
    const close = screen.getByRole("button", { name: "Close" });
    close.focus();
    fireEvent.keyDown(close, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(save);
  });

  it("gives the focus to the field marked as its first stop, before the buttons above it", () => {
    render(
      <DialogFrame title="Pick" open onOpenChange={() => {}}>
        <DialogBody>
          <Input aria-label="Search" data-autofocus="" />
        </DialogBody>
      </DialogFrame>,
    );
    expect(document.activeElement).toBe(screen.getByLabelText("Search"));
  });

  it("Escape closes it and the focus returns to the opener", async () => {
    const { opener, dialog } = openDialog();
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(opener));
  });

  it("returnFocusTo chooses where the focus goes on closing", async () => {
    const { dialog } = openDialog({ returnFocusTo: () => document.getElementById("elsewhere") });
    fireEvent.keyDown(dialog, { key: "Escape" });
    await waitFor(() => expect(document.activeElement?.id).toBe("elsewhere"));
  });

  it("returnFocusTo giving nothing falls back to the opener", async () => {
    const { opener } = openDialog({ returnFocusTo: () => null });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await waitFor(() => expect(document.activeElement).toBe(opener));
  });

  it.each([
    { keep: false, stays: false },
    { keep: true, stays: true },
  ])("a click outside with keepOnOutsideClick=$keep: stays open = $stays", async ({ keep, stays }) => {
    openDialog({ keepOnOutsideClick: keep });
    // The outside-press listener is attached a tick after opening.
    await act(() => new Promise((done) => setTimeout(done, 10)));
    const backdrop = document.querySelector("[data-dialog-backdrop]")!;
    fireEvent.pointerDown(backdrop);
    fireEvent.click(backdrop);
    await act(() => new Promise((done) => setTimeout(done, 10)));
    expect(screen.queryByRole("dialog") !== null).toBe(stays);
  });

  it("hideTitle hides the header from view but keeps the title", () => {
    const { dialog } = openDialog({ hideTitle: true });
    const header = dialog.querySelector("[data-dialog-header]")!;
    expect(header.className).toContain("sr-only");
    expect(screen.getByRole("dialog", { name: "Rename folder" })).toBe(dialog);
  });
});
