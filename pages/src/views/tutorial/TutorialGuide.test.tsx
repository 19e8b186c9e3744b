// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createEnvironmentStore, type ShortcutKeys } from "../../frame/app/environmentStore";
import { FakeStorage } from "../../frame/appearance/fakes";
import { guideWidthStore } from "../../frame/workspace/guideWidthStore";
import { fakeSources } from "./fakeSources";
import { kGuideWidthKey } from "./guideWidth";
import { createTutorialProgressStore } from "./progressStore";
import { tutorialStory } from "./story";
import { TutorialGuide } from "./TutorialGuide";

afterEach(cleanup);
beforeEach(() => {
  localStorage.clear();
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1400 });
});

function mount(keys: ShortcutKeys | null = null) {
  const storage = new FakeStorage();
  const progress = createTutorialProgressStore(tutorialStory, () => storage);
  const environment = createEnvironmentStore({
    getEnvironment: async () => ({ tutorial: true, tutorial_supported: true, fresh: false }),
    getSettings: async () => (keys ? { capture_shortcut: keys.capture, switch_shortcut: keys.switch, capture_error: keys.captureError, switch_error: keys.switchError } : {}),
  });
  const calls: string[] = [];
  const commands = {
    enterTutorial: async () => void calls.push("enter"),
    exitTutorial: async () => void calls.push("exit"),
    resetTutorial: async () => void calls.push("reset"),
  };
  const rig = fakeSources();
  const view = render(<TutorialGuide progress={progress} environment={environment} commands={commands} sources={() => rig.sources} />);
  return { progress, storage, calls, view, rig };
}

const handle = () => screen.getByRole("separator", { name: "Width of the tutorial guide" });
const guide = () => screen.getByRole("complementary", { name: "Tutorial" });

describe("TutorialGuide", () => {
  it("opens on the first step with its width published for the context list", () => {
    const { view } = mount();
    expect(screen.getByRole("heading", { name: "A working memory outside your head" })).toBeTruthy();
    expect(guide().style.width).toBe("320px");
    expect(guideWidthStore.getState().px).toBe(320);
    expect(screen.getByRole("button", { name: "Previous" }).hasAttribute("disabled")).toBe(true);
    view.unmount();
    expect(guideWidthStore.getState().px).toBe(0);
  });

  it("stores the widths the handle sets by drag, keys and double-click", () => {
    mount();
    fireEvent.pointerDown(handle(), { button: 0, isPrimary: true, clientX: 500, pointerId: 1 });
    fireEvent.pointerMove(handle(), { clientX: 460, pointerId: 1 });
    fireEvent.pointerUp(handle(), { pointerId: 1 });
    expect(localStorage.getItem(kGuideWidthKey)).toBe("360");
    fireEvent.doubleClick(handle());
    expect(localStorage.getItem(kGuideWidthKey)).toBe("320");
    const steps: [string, string][] = [
      ["ArrowLeft", "336"],
      ["End", "560"],
      ["ArrowLeft", "560"],
      ["Home", "260"],
      ["ArrowRight", "260"],
      ["Enter", "320"],
    ];
    for (const [key, stored] of steps) {
      fireEvent.keyDown(handle(), { key });
      expect([key, localStorage.getItem(kGuideWidthKey)]).toEqual([key, stored]);
    }
    expect(handle().getAttribute("aria-valuenow")).toBe("320");
  });

  it("folds to a strip naming the chapter and unfolds on the same step", () => {
    const { progress } = mount();
    act(() => progress.pickChapter("switch"));
    fireEvent.click(screen.getByRole("button", { name: "Fold the guide away" }));
    expect(guide().textContent).toContain("Tutorial · demo data · 5/11");
    expect(guideWidthStore.getState().px).toBe(36);
    expect(progress.store.getState().done["switch.panels"]).toEqual(["folded"]);
    fireEvent.click(screen.getByRole("button", { name: "Show the tutorial guide" }));
    expect(screen.getByRole("heading", { name: "Two contexts side by side" })).toBeTruthy();
    expect(screen.getByRole("list", { name: "To try" }).querySelector("[data-done]")?.textContent).toContain("Fold the guide");
  });

  it("presses its buttons without taking the focus", () => {
    mount();
    const outside = document.createElement("input");
    document.body.append(outside);
    outside.focus();
    fireEvent.click(screen.getByRole("button", { name: "Start over" }));
    for (const button of guide().querySelectorAll("button:not(:disabled)")) {
      expect([button.textContent, fireEvent.mouseDown(button)]).toEqual([button.textContent, false]);
    }
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });

  it("reads Skip step until the tasks are done, then Next, and Finish at the end", () => {
    const { progress, calls } = mount();
    act(() => progress.pickChapter("capture"));
    expect(screen.queryByRole("button", { name: "Skip step" })).toBeTruthy();
    act(() => progress.advanceProgress({ kind: "added", below: false }));
    expect(screen.getByRole("button", { name: "Next" })).toBeTruthy();
    expect(screen.getByText("Into the Inbox.")).toBeTruthy();
    act(() => progress.pickChapter("workflow"));
    fireEvent.click(screen.getByRole("button", { name: "Skip step" }));
    fireEvent.click(screen.getByRole("button", { name: "Finish" }));
    expect(screen.getByRole("heading", { name: "Tutorial complete" })).toBeTruthy();
    expect(screen.getByRole("progressbar", { name: "Tutorial progress" }).getAttribute("aria-valuenow")).toBe("100");
    fireEvent.click(screen.getByRole("button", { name: "Go to my workspace" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous" }));
    expect(screen.getByRole("heading", { name: "That is Moraine" })).toBeTruthy();
    expect(calls).toEqual(["exit"]);
  });

  it("marks optional tasks and shows the chapter menu's name", () => {
    const { progress } = mount();
    act(() => progress.pickChapter("prompts"));
    fireEvent.click(screen.getByRole("button", { name: "Skip step" }));
    expect(screen.getByText("Add your own action (optional)")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Chapter 6 of 11: Prompts and AI. Go to another chapter" })).toBeTruthy();
  });

  it("warns when a global shortcut the step shows could not be registered", async () => {
    const keys = { capture: "Ctrl+Shift+Space", switch: null, captureError: null, switchError: "Another program holds Ctrl+Shift+J." };
    const { progress } = mount(keys);
    await act(async () => progress.pickChapter("switch"));
    expect(screen.queryByRole("status")).toBeNull();
    for (let i = 0; i < 3; i++) await act(async () => progress.next());
    expect(screen.getByRole("status").textContent).toBe(
      "Another program holds Ctrl+Shift+J. Use the buttons at the bottom of the left bar instead.",
    );
    expect(guide().textContent).toContain("(no shortcut set)");
  });
});
