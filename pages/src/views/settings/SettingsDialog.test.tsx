// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { DialogHost } from "../../frame/dialogs/DialogHost";
import { FakeBridge, settle, type FakeCall } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import "../../root/registrations";
import { settingsView, trashItem, vaultFacts } from "./testViews";

let fake: FakeBridge;
let answers: Record<string, (call: FakeCall) => unknown>;

function openSettings() {
  act(() => uiStore.getState().openDialog({ type: "settings" }));
}

async function renderSettings() {
  render(<DialogHost />);
  openSettings();
  // The dialog's code loads on first use; then its reads settle.
  const dialog = await screen.findByRole("dialog", {}, { timeout: 10_000 });
  await act(settle);
  return dialog;
}

// The module the dialog loads on first use, loaded once ahead so each test's wait is short.
beforeAll(() => import("./SettingsDialog"));

const sent = () => fake.calls.map((c) => c.cmd);
// What the sections with loads of their own ask for.
const kOtherSectionsLoads = new Set(["app_environment", "ai_settings_get", "mcp_clients", "context_list"]);
const toastTexts = () => uiStore.getState().toasts.map((t) => t.text);
const section = (name: string) => screen.getByRole("region", { name });

beforeEach(() => {
  fake = new FakeBridge();
  answers = {
    settings_get: () => settingsView(),
    vault_info: () => vaultFacts(),
    trash_list: () => [],
    app_environment: () => ({ tutorial: false, tutorial_supported: true, fresh: false }),
    ai_settings_get: () => ({ connections: [], providers: [], input_cap: 24000, output_cap: 16000 }),
    mcp_clients: () => [],
    context_list: () => [],
  };
  fake.handler = (call) => {
    const answer = answers[call.cmd];
    if (!answer) throw `unexpected ${call.cmd}`;
    return answer(call);
  };
  Object.defineProperty(window, "__morBridge", { value: fake.object, configurable: true });
  uiStore.setState({ dialog: null, toasts: [] });
});

afterEach(() => {
  cleanup();
  uiStore.setState({ dialog: null, toasts: [] });
});

describe("the Settings dialog", () => {
  it("loads the view, the vault facts and the deleted items together", async () => {
    await renderSettings();
    expect(sent().filter((cmd) => !kOtherSectionsLoads.has(cmd))).toEqual(["settings_get", "vault_info", "trash_list"]);
    expect(sent()).toContain("ai_settings_get");
    expect(screen.getByText("3 contexts · 10 notes · 2 captures · 1 checkpoints · 40 saved versions")).toBeTruthy();
    expect(within(section("Recently deleted")).getByText("Nothing deleted.")).toBeTruthy();
    expect(screen.getByText("Moraine 0.1.0")).toBeTruthy();
  });

  it("restores a deleted item, then reloads all three", async () => {
    answers.trash_list = () => [trashItem("c1", { entity_type: "context", label: "Old plans" })];
    await renderSettings();
    const list = section("Recently deleted");
    expect(within(list).getByText("Context")).toBeTruthy();
    expect(within(list).getByText("Old plans")).toBeTruthy();

    answers.trash_restore = () => null;
    answers.trash_list = () => [];
    answers.vault_info = () => vaultFacts({ contexts: 4 });
    fake.calls.length = 0;
    fireEvent.click(within(list).getByRole("button", { name: "Restore" }));
    await act(settle);

    expect(sent()).toEqual(["trash_restore", "settings_get", "vault_info", "trash_list"]);
    expect(fake.calls[0].args).toEqual({ entity_type: "context", id: "c1" });
    expect(toastTexts()).toEqual(["Restored"]);
    expect(within(list).getByText("Nothing deleted.")).toBeTruthy();
    expect(screen.getByText(/^4 contexts/)).toBeTruthy();
  });

  it("shows a failed restore as an error toast and keeps the list", async () => {
    answers.trash_list = () => [trashItem("e1")];
    answers.trash_restore = () => {
      throw { code: "not_found", message: "not found: entry e1" };
    };
    await renderSettings();
    fireEvent.click(within(section("Recently deleted")).getByRole("button", { name: "Restore" }));
    await act(settle);
    expect(toastTexts()).toEqual(["not found: entry e1"]);
    expect(screen.getByText("thought e1")).toBeTruthy();
  });

  it("closes the dialog request from its close button", async () => {
    await renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(uiStore.getState().dialog).toBeNull();
  });

  it("tells where a backup was written", async () => {
    answers.backup_create = () => "/data/backups/2024-05-01";
    await renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "Back up now" }));
    await act(settle);
    expect(toastTexts()).toEqual(["Backup, including attachments, written to /data/backups/2024-05-01"]);
  });
});

describe("global shortcuts", () => {
  const row = (which: string) => document.querySelector(`[data-shortcut="${which}"]`) as HTMLElement;

  it("offers Reset only off the default and Turn off only for switching", async () => {
    answers.settings_get = () => settingsView({ capture_shortcut: "Ctrl+Alt+C" });
    await renderSettings();
    expect(within(row("capture")).queryByRole("button", { name: "Reset" })).toBeTruthy();
    expect(within(row("capture")).queryByRole("button", { name: "Turn off" })).toBeNull();
    expect(within(row("switch")).queryByRole("button", { name: "Reset" })).toBeNull();
    expect(within(row("switch")).queryByRole("button", { name: "Turn off" })).toBeTruthy();
  });

  it("shows Off and a registration failure", async () => {
    answers.settings_get = () =>
      settingsView({ switch_shortcut: "", switch_error: "Could not register Ctrl+Shift+J: taken. Another application may be using it." });
    await renderSettings();
    expect(within(row("switch")).getByText("Off")).toBeTruthy();
    expect(within(row("switch")).getByText(/^Could not register Ctrl\+Shift\+J/)).toBeTruthy();
    expect(within(row("switch")).queryByRole("button", { name: "Turn off" })).toBeNull();
  });

  it("records a combination: a bare letter does nothing, Control, Shift and K send it", async () => {
    answers.settings_set_shortcut = (call) => settingsView({ capture_shortcut: (call.args as { shortcut: string }).shortcut });
    await renderSettings();
    fireEvent.click(within(row("capture")).getByRole("button", { name: "Change" }));
    expect(within(row("capture")).getByText("Press the new combination… (Esc to cancel)")).toBeTruthy();

    const pageSaw: string[] = [];
    const pageKeys = (e: KeyboardEvent) => void pageSaw.push(e.key);
    window.addEventListener("keydown", pageKeys);
    fake.calls.length = 0;
    fireEvent.keyDown(document.body, { key: "k", code: "KeyK" });
    fireEvent.keyDown(document.body, { key: "Control", code: "ControlLeft", ctrlKey: true });
    expect(sent()).toEqual([]);

    fireEvent.keyDown(document.body, { key: "K", code: "KeyK", ctrlKey: true, shiftKey: true });
    await act(settle);
    expect(fake.calls).toEqual([{ kind: "invoke", cmd: "settings_set_shortcut", args: { which: "capture", shortcut: "Ctrl+Shift+K" } }]);
    expect(toastTexts()).toEqual(["Capture shortcut is now Ctrl+Shift+K"]);
    window.removeEventListener("keydown", pageKeys);
    expect(pageSaw).toEqual([]);
    expect(within(row("capture")).queryByText("Press the new combination… (Esc to cancel)")).toBeNull();
  });

  it("stops recording on Escape without closing the dialog", async () => {
    await renderSettings();
    fireEvent.click(within(row("switch")).getByRole("button", { name: "Change" }));
    fireEvent.keyDown(document.body, { key: "Escape", code: "Escape" });
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(within(row("switch")).queryByText("Press the new combination… (Esc to cancel)")).toBeNull();
    fireEvent.keyDown(document.body, { key: "K", code: "KeyK", ctrlKey: true, shiftKey: true });
    await act(settle);
    expect(sent()).not.toContain("settings_set_shortcut");
  });
});

describe("startup", () => {
  it("sends the new state and shows the reply", async () => {
    answers.settings_set_autostart = () => settingsView({ autostart: true });
    await renderSettings();
    const box = within(section("Startup")).getByRole("checkbox") as HTMLInputElement;
    expect(box.disabled).toBe(false);
    fireEvent.click(box);
    await act(settle);
    expect(fake.calls.at(-1)).toMatchObject({ cmd: "settings_set_autostart", args: { enabled: true } });
    expect(box.checked).toBe(true);
  });

  it("offers a start with the window open where no tray shows the program", async () => {
    for (const [hidden, label] of [
      [true, "Launch at login, quietly in the tray"],
      [false, "Launch at login, with its window open"],
    ] as const) {
      answers.settings_get = () => settingsView({ autostart_hidden: hidden });
      await renderSettings();
      expect(within(section("Startup")).getByRole("checkbox").closest("label")?.textContent).toBe(label);
      cleanup();
      uiStore.setState({ dialog: null, toasts: [] });
    }
  });

  it("is disabled and explained where it can't be changed", async () => {
    answers.settings_get = () => settingsView({ autostart_available: false, platform_note: "This is the tutorial." });
    await renderSettings();
    expect((within(section("Startup")).getByRole("checkbox") as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText("Available in the installed app, not in development builds.")).toBeTruthy();
    expect(screen.getByText("This is the tutorial.")).toBeTruthy();
  });
});
