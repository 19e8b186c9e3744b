// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { TitleBar } from "./TitleBar";
import type { WindowShell } from "../frame/app/windowShell";

function fakeShell() {
  const calls: string[] = [];
  let maximized = false;
  const shell: WindowShell = {
    minimize: async () => void calls.push("minimize"),
    toggleMaximize: async () => {
      calls.push("toggleMaximize");
      maximized = !maximized;
    },
    close: async () => void calls.push("close"),
    firstViewDrawn: async () => undefined,
    isMaximized: async () => {
      calls.push("isMaximized");
      return maximized;
    },
    startDrag: async () => void calls.push("startDrag"),
  };
  return { shell, calls };
}

afterEach(cleanup);

describe("TitleBar", () => {
  it("has only the timer block without window buttons", () => {
    const { container } = render(<TitleBar withWindowButtons={false} shell={null} />);
    expect(container.querySelector("[data-titlebar] .mor-timer button[data-timer]")).toBeTruthy();
    expect(container.querySelector(".mor-drag")).toBeNull();
    expect(container.querySelector(".mor-wc")).toBeNull();
  });

  it("runs the window operations and follows the maximized state after a resize", async () => {
    const { shell, calls } = fakeShell();
    const { container } = render(<TitleBar withWindowButtons shell={shell} />);
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    fireEvent.click(screen.getByRole("button", { name: "Maximize" }));
    await act(async () => {
      window.dispatchEvent(new Event("resize"));
    });
    expect(screen.getByRole("button", { name: "Restore" }).getAttribute("title")).toBe("Restore");
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    fireEvent.pointerDown(container.querySelector(".mor-drag")!, { button: 0, isPrimary: true });
    await act(async () => {});
    expect(calls).toEqual(["isMaximized", "minimize", "toggleMaximize", "isMaximized", "close", "startDrag"]);
    expect(screen.getByRole("button", { name: "Close" }).classList.contains("mor-wc-close")).toBe(true);
    expect(container.querySelector(".mor-timer button[data-timer]")).toBeTruthy();
  });

  it("stops listening to resizes when it goes away", async () => {
    const { shell, calls } = fakeShell();
    const view = render(<TitleBar withWindowButtons shell={shell} />);
    view.unmount();
    window.dispatchEvent(new Event("resize"));
    await act(async () => {});
    expect(calls).toEqual(["isMaximized"]);
  });
});
