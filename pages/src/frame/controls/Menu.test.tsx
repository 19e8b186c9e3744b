// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "./Button";
import { Menu, MenuItem, MenuLabel, MenuSeparator } from "./Menu";

afterEach(cleanup);

function renderMenu(extra: { focusAfter?: () => void; onArchive?: () => void } = {}) {
  const onOpen = vi.fn();
  const onArchive = extra.onArchive ?? vi.fn();
  render(
    <>
      <input aria-label="elsewhere" />
      <Menu trigger={<Button aria-label="Actions">…</Button>} focusAfter={extra.focusAfter} aria-label="Actions for Plan">
        <MenuLabel>Move or archive</MenuLabel>
        <MenuItem onSelect={onOpen} tag="2">
          Open beside
        </MenuItem>
        <MenuItem disabled>Move to top level</MenuItem>
        <MenuSeparator />
        <MenuItem danger onSelect={onArchive}>
          Archive
        </MenuItem>
      </Menu>
    </>,
  );
  const trigger = screen.getByRole("button", { name: "Actions" });
  trigger.focus();
  return { trigger, onOpen, onArchive };
}

const openWithKeyboard = (trigger: HTMLElement) => fireEvent.keyDown(trigger, { key: "ArrowDown" });
const focusedItem = () => (document.activeElement as HTMLElement | null)?.textContent;

describe("Menu", () => {
  it("opens from the keyboard on the first enabled row and skips disabled rows", async () => {
    const { trigger } = renderMenu();
    openWithKeyboard(trigger);
    const menu = await screen.findByRole("menu");
    expect(menu.getAttribute("aria-label")).toBe("Actions for Plan");
    await waitFor(() => expect(focusedItem()).toBe("Open beside2"));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    await waitFor(() => expect(focusedItem()).toBe("Archive"));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
    await waitFor(() => expect(focusedItem()).toBe("Open beside2"));
  });

  it("Enter runs the row, closes the menu and returns the focus to the trigger", async () => {
    const { trigger, onOpen } = renderMenu();
    openWithKeyboard(trigger);
    await waitFor(() => expect(focusedItem()).toBe("Open beside2"));
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect(onOpen).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("menu")).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it("Escape closes it and the focus returns to the trigger", async () => {
    const { trigger } = renderMenu();
    openWithKeyboard(trigger);
    await screen.findByRole("menu");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    await waitFor(() => expect(document.activeElement).toBe(trigger));
  });

  it("focusAfter runs instead of returning the focus", async () => {
    const focusAfter = vi.fn(() => (screen.getByLabelText("elsewhere") as HTMLElement).focus());
    const { trigger } = renderMenu({ focusAfter });
    openWithKeyboard(trigger);
    await screen.findByRole("menu");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await waitFor(() => expect(focusAfter).toHaveBeenCalledTimes(1));
    expect(document.activeElement).toBe(screen.getByLabelText("elsewhere"));
  });

  it("a row that moves the focus elsewhere keeps it there", async () => {
    const onArchive = () => setTimeout(() => (screen.getByLabelText("elsewhere") as HTMLElement).focus());
    const { trigger } = renderMenu({ onArchive });
    openWithKeyboard(trigger);
    await waitFor(() => expect(focusedItem()).toBe("Open beside2"));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    await waitFor(() => expect(focusedItem()).toBe("Archive"));
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    await act(() => new Promise((done) => setTimeout(done, 20)));
    expect(document.activeElement).toBe(screen.getByLabelText("elsewhere"));
  });
});
