// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeStorage } from "../../frame/appearance/fakes";
import { KeyboardShortcutsSection } from "./KeyboardShortcutsSection";
import { createShortcutStore, effectiveShortcuts, kShortcutsKey, type ShortcutStore } from "./shortcutStore";

let storage: FakeStorage;
let store: ShortcutStore;

beforeEach(() => {
  storage = new FakeStorage();
  store = createShortcutStore(() => storage);
  render(<KeyboardShortcutsSection store={store} />);
});

afterEach(cleanup);

const row = (id: string) => document.querySelector(`[data-shortcut="${id}"]`) as HTMLElement;
const record = (id: string) => fireEvent.click(within(row(id)).getByRole("button", { name: "Change" }));
const press = (init: KeyboardEventInit) => fireEvent.keyDown(document.body, init);

describe("the keyboard shortcuts section", () => {
  it("draws arrows as arrows in their groups", () => {
    expect(within(row("prevPanel")).getByText("←")).toBeTruthy();
    const global = document.querySelector('[data-group="global"]') as HTMLElement;
    expect(within(global).getByText("Turn Reader mode on or off")).toBeTruthy();
    expect(within(global).queryByText("Next thought")).toBeNull();
  });

  it("records a key, saves it and offers Reset", () => {
    record("addBelow");
    expect(within(row("addBelow")).getByText("Press the new key… (Esc to cancel)")).toBeTruthy();
    press({ key: "Shift", code: "ShiftLeft", shiftKey: true });
    expect(within(row("addBelow")).getByText("Press the new key… (Esc to cancel)")).toBeTruthy();
    press({ key: "n", code: "KeyN" });
    expect(effectiveShortcuts(store).addBelow).toBe("N");
    expect(JSON.parse(storage.map.get(kShortcutsKey)!)).toEqual({ addBelow: "N" });

    fireEvent.click(within(row("addBelow")).getByRole("button", { name: "Reset" }));
    expect(storage.map.has(kShortcutsKey)).toBe(false);
    expect(within(row("addBelow")).queryByRole("button", { name: "Reset" })).toBeNull();
  });

  it.each<[string, KeyboardEventInit, string]>([
    ["nextThought", { key: "ArrowUp", code: "ArrowUp" }, "Already used for “Previous thought”. Change that one first."],
    ["addBelow", { key: "k", code: "KeyK", ctrlKey: true }, "That is already used for switching context."],
    ["readerToggle", { key: "R", code: "KeyR", shiftKey: true }, "A shortcut that works everywhere needs Ctrl or Alt (or a function key), so it can never be taken for something you type."],
  ])("shows why %s can't take the key and keeps the old one", (id, init, refusal) => {
    const before = effectiveShortcuts(store);
    record(id);
    press(init);
    expect(within(row(id)).getByRole("alert").textContent).toBe(refusal);
    expect(effectiveShortcuts(store)).toEqual(before);
  });

  it("cancels on Escape", () => {
    record("deleteThought");
    press({ key: "Escape", code: "Escape" });
    expect(within(row("deleteThought")).queryByText("Press the new key… (Esc to cancel)")).toBeNull();
    press({ key: "x", code: "KeyX" });
    expect(effectiveShortcuts(store).deleteThought).toBe("D");
  });

  it("restores every default and says when saving failed", () => {
    const restore = screen.getByRole("button", { name: "Restore default shortcuts" }) as HTMLButtonElement;
    expect(restore.disabled).toBe(true);
    storage.failWrites = true;
    record("addBelow");
    press({ key: "n", code: "KeyN" });
    expect(screen.getByText("This could not be saved on this device. It holds until the app is closed.")).toBeTruthy();
    expect(restore.disabled).toBe(false);
    storage.failWrites = false;
    fireEvent.click(restore);
    expect(effectiveShortcuts(store).addBelow).toBe("A");
    expect(screen.queryByText("This could not be saved on this device. It holds until the app is closed.")).toBeNull();
  });
});
