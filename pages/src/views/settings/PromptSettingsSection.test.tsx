// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { promptSettingsStore } from "../promptBuilder";
import { PromptSettingsSection } from "./PromptSettingsSection";

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const disabled = (name: string | RegExp) => button(name).hasAttribute("disabled");

beforeEach(() => {
  localStorage.clear();
  promptSettingsStore.getState().restoreInstruction();
  promptSettingsStore.setState({ actions: promptSettingsStore.getState().actions.filter((a) => !a.id.startsWith("own-")) });
  promptSettingsStore.getState().restoreActions();
  render(<PromptSettingsSection shown={false} />);
});
afterEach(cleanup);

describe("the Build Prompt settings", () => {
  it("restores the instruction only when it differs, and says what an empty one means", () => {
    expect(disabled("Restore default instruction")).toBe(true);
    fireEvent.change(screen.getByRole("textbox", { name: /How AI should interpret my thoughts/ }), { target: { value: " " } });
    expect(screen.getByText("Empty: a prompt then starts with the action, if you choose one, and your thoughts.")).toBeTruthy();
    expect(localStorage.getItem("mor.build-prompt")).toBe('{"instruction":" "}');
    fireEvent.click(button("Restore default instruction"));
    expect(localStorage.getItem("mor.build-prompt")).toBeNull();
  });

  it("adds an action with its name focused and warned about until complete, and labels it by its name", () => {
    expect(disabled("Restore default actions")).toBe(true);
    fireEvent.click(button("Add action"));
    const name = screen.getAllByRole("textbox", { name: "Action name" }).at(-1)!;
    expect(document.activeElement).toBe(name);
    expect(screen.getByText("Not offered until it has both a name and an instruction.")).toBeTruthy();
    expect(button("Delete action without a name")).toBeTruthy();
    fireEvent.change(name, { target: { value: " Sort " } });
    fireEvent.change(screen.getByRole("textbox", { name: "Instruction for Sort" }), { target: { value: "Sort them." } });
    expect(screen.queryByText("Not offered until it has both a name and an instruction.")).toBeNull();
    expect(disabled("Restore default actions")).toBe(true);
    fireEvent.click(button("Delete action Implement"));
    expect(disabled("Restore default actions")).toBe(false);
  });

  it("says so when no action is left", () => {
    act(() => promptSettingsStore.setState({ actions: [] }));
    expect(screen.getByText("No suggested actions. Custom and Default are still offered.")).toBeTruthy();
  });
});
