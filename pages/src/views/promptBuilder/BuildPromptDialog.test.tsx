// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DialogHost } from "../../frame/dialogs/DialogHost";
import { loadLazyDialogs } from "../../frame/dialogs/lazyDialog";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { keyLabel } from "../../frame/ui/platform";
import "../../root/registrations";
import { kDefaultInstruction, promptSettingsStore } from "./promptSettings";

const thoughts = "Thoughts:\n\n- Glaze the bowls";
const toasts = () => uiStore.getState().toasts.map((t) => `${t.kind}: ${t.text}`);
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const promptText = () => screen.getByRole("textbox", { name: "Prompt text" }) as HTMLTextAreaElement;

beforeAll(() => loadLazyDialogs());
beforeEach(() => {
  vi.stubGlobal("__morBridge", new FakeBridge("main").object);
  uiStore.setState({ dialog: null, toasts: [] });
  promptSettingsStore.getState().restoreInstruction();
  promptSettingsStore.getState().restoreActions();
  render(<DialogHost />);
  act(() => uiStore.getState().openDialog({ type: "build-prompt", thoughts }));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function clipboard(write: (text: string) => Promise<void>) {
  const writeText = vi.fn(write);
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
  return writeText;
}

describe("building a prompt", () => {
  it("offers the complete actions, builds with one, and goes back dropping edits", () => {
    act(() => promptSettingsStore.getState().changeAction("plan", { instruction: " " }));
    expect(screen.getAllByRole("button").filter((b) => b.hasAttribute("data-prompt-action")).map((b) => b.getAttribute("data-prompt-action"))).toEqual(["implement", "analyze"]);
    fireEvent.click(screen.getByText("Clarify my thoughts"));
    expect(screen.getByText(/^With “Clarify my thoughts”\. Edit it if you like/)).toBeTruthy();
    expect(promptText().value.startsWith(`${kDefaultInstruction}\n\nHelp me clarify these thoughts.`)).toBe(true);
    expect(promptText().value.endsWith(`\n\n${thoughts}\n`)).toBe(true);
    fireEvent.change(promptText(), { target: { value: "mine" } });
    fireEvent.click(button("Discard edits and change action"));
    fireEvent.click(button("Default"));
    expect(promptText().value).toBe(`${kDefaultInstruction}\n\n${thoughts}\n`);
    expect(button("Change action")).toBeTruthy();
  });

  it("builds with its own instruction only once one is written", () => {
    fireEvent.click(button(/^Custom Write/));
    const use = button("Use this instruction");
    expect(use.hasAttribute("disabled")).toBe(true);
    fireEvent.change(screen.getByRole("textbox", { name: "Your instruction" }), { target: { value: "Sort by cost." } });
    fireEvent.click(use);
    expect(screen.getByText(/^With your own instruction\./)).toBeTruthy();
    expect(promptText().value).toBe(`${kDefaultInstruction}\n\nSort by cost.\n\n${thoughts}\n`);
  });

  it("copies the edited text to the clipboard", async () => {
    const writeText = clipboard(async () => {});
    fireEvent.click(button("Default"));
    fireEvent.change(promptText(), { target: { value: "edited prompt" } });
    fireEvent.click(button("Copy prompt"));
    await waitFor(() => expect(toasts()).toEqual(["info: Prompt copied"]));
    expect(writeText).toHaveBeenCalledWith("edited prompt");
  });

  it("selects the whole text for a copy by hand when the clipboard refuses", async () => {
    clipboard(async () => {
      throw new Error("not allowed");
    });
    fireEvent.click(button("Default"));
    fireEvent.click(button("Copy prompt"));
    await waitFor(() => expect(toasts()).toEqual([`error: Could not copy. The text is selected: press ${keyLabel("Ctrl+C")}.`]));
    expect([promptText().selectionStart, promptText().selectionEnd]).toEqual([0, promptText().value.length]);
  });

  it("cannot copy a blank prompt, and Customize… opens the settings at its section", () => {
    fireEvent.click(button("Default"));
    fireEvent.change(promptText(), { target: { value: "  \n" } });
    expect(button("Copy prompt").hasAttribute("disabled")).toBe(true);
    fireEvent.click(button("Discard edits and change action"));
    fireEvent.click(button("Customize…"));
    expect(uiStore.getState().dialog).toEqual({ type: "settings", section: "build-prompt" });
  });
});
