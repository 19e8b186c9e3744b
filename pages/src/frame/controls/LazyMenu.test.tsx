// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { Button, MenuItem } from ".";
import { LazyMenu } from "./LazyMenu";

afterEach(cleanup);

function renderLazyMenu() {
  render(
    <LazyMenu trigger={<Button aria-label="Note actions">…</Button>} aria-label="Note actions menu">
      <MenuItem>Edit</MenuItem>
    </LazyMenu>,
  );
  return screen.getByRole("button", { name: "Note actions" });
}

describe("LazyMenu", () => {
  it("builds no menu until its trigger is pointed at, focused or pressed", () => {
    const trigger = renderLazyMenu();
    expect(trigger.getAttribute("aria-haspopup")).toBeNull();
  });

  it("a press on a trigger not yet pointed at opens the menu at once", async () => {
    const trigger = renderLazyMenu();
    fireEvent.pointerDown(trigger, { button: 0 });
    expect(await screen.findByRole("menu")).toBeTruthy();
  });

  it("pointing at the trigger builds the menu closed; the press then opens it", async () => {
    fireEvent.pointerEnter(renderLazyMenu());
    const built = screen.getByRole("button", { name: "Note actions" });
    expect(built.getAttribute("aria-haspopup")).toBe("menu");
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.pointerDown(built, { button: 0 });
    expect(await screen.findByRole("menu")).toBeTruthy();
  });

  it("a press with another button or with Ctrl opens nothing", () => {
    const trigger = renderLazyMenu();
    fireEvent.pointerDown(trigger, { button: 2 });
    fireEvent.pointerDown(trigger, { button: 0, ctrlKey: true });
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
