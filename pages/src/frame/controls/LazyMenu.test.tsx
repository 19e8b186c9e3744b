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

  it("a press that is the first pointer event on the trigger opens the menu", async () => {
    // As a browser sends them when nothing moved the pointer onto the trigger first: the entering
    // and then the press, both to the element found under the pointer, with each event's own
    // microtasks run between them. The build the entering asks for must not take that element
    // away before the press reaches it.
    const acting = (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT;
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
    try {
      const trigger = renderLazyMenu();
      trigger.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, pointerType: "mouse" }));
      for (let i = 0; i < 5; i++) await Promise.resolve();
      trigger.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, cancelable: true, button: 0, pointerType: "mouse" }));
      expect(await screen.findByRole("menu")).toBeTruthy();
    } finally {
      (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = acting;
    }
  });

  it("a press with another button or with Ctrl opens nothing", () => {
    const trigger = renderLazyMenu();
    fireEvent.pointerDown(trigger, { button: 2 });
    fireEvent.pointerDown(trigger, { button: 0, ctrlKey: true });
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
