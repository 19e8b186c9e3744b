import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandClient } from "../../frame/commands/commandClient";
import { FakeBridge, type FakeCall } from "../../frame/testing/fakeBridge";
import type { Toaster } from "../../frame/ui/toast";
import { createSettingsData, globalShortcutNotice, type SettingsData } from "./settingsData";
import { settingsView, trashItem, vaultFacts } from "./testViews";

let fake: FakeBridge;
let answers: Record<string, (call: FakeCall) => unknown>;
let notices: { info: string[]; error: string[] };
let data: SettingsData;

const toaster: Toaster = { info: (t) => void notices.info.push(t), error: (t) => void notices.error.push(t) };

beforeEach(() => {
  fake = new FakeBridge();
  notices = { info: [], error: [] };
  answers = {
    settings_get: () => settingsView(),
    vault_info: () => vaultFacts(),
    trash_list: () => [trashItem("e1")],
  };
  fake.handler = (call) => {
    const answer = answers[call.cmd];
    if (!answer) throw `unexpected ${call.cmd}`;
    return answer(call);
  };
  vi.stubGlobal("window", { __morBridge: fake.object });
  data = createSettingsData(CommandClient, toaster);
});

afterEach(() => vi.unstubAllGlobals());

const sent = () => fake.calls.map((c) => c.cmd);

describe("load", () => {
  it("asks for all three together and fills each part", async () => {
    const pending = data.actions.load();
    expect(sent()).toEqual(["settings_get", "vault_info", "trash_list"]);
    await pending;
    expect(data.store.getState()).toEqual({ view: settingsView(), vault: vaultFacts(), trash: [trashItem("e1")] });
  });

  it("leaves a failed part empty without a message", async () => {
    answers.vault_info = () => {
      throw { code: "database", message: "database error: locked" };
    };
    await data.actions.load();
    expect(data.store.getState().vault).toBeNull();
    expect(data.store.getState().view).not.toBeNull();
    expect(notices.error).toEqual([]);
  });

  it("never lets an older reply replace a newer one", async () => {
    let release!: (v: unknown) => void;
    answers.settings_get = () => new Promise((resolve) => (release = resolve));
    const first = data.actions.load();
    answers.settings_set_shortcut = () => settingsView({ capture_shortcut: "Ctrl+Alt+C" });
    await data.actions.setGlobalShortcut("capture", "Ctrl+Alt+C");
    release(settingsView());
    await first;
    expect(data.store.getState().view?.capture_shortcut).toBe("Ctrl+Alt+C");
  });
});

describe("actions", () => {
  it.each<[string, string, string]>([
    ["capture", "Ctrl+Alt+C", "Capture shortcut is now Ctrl+Alt+C"],
    ["switch", "Alt+Super+S", "Switch shortcut is now Alt+Super+S"],
    ["switch", "", "Switch shortcut turned off"],
  ])("sets the %s shortcut to %j", async (which, text, notice) => {
    answers.settings_set_shortcut = () => settingsView({ switch_shortcut: text });
    await data.actions.setGlobalShortcut(which as "capture" | "switch", text);
    expect(fake.calls.at(-1)!.args).toEqual({ which, shortcut: text });
    expect(notices.info).toEqual([notice]);
    expect(globalShortcutNotice(which as "capture" | "switch", text)).toBe(notice);
  });

  it("shows a refused shortcut as an error and keeps the view", async () => {
    await data.actions.load();
    answers.settings_set_shortcut = () => {
      throw { code: "shell", message: "The capture shortcut can't be empty." };
    };
    await data.actions.setGlobalShortcut("capture", "");
    expect(notices).toEqual({ info: [], error: ["The capture shortcut can't be empty."] });
    expect(data.store.getState().view).toEqual(settingsView());
  });

  it("shows the autostart reply", async () => {
    answers.settings_set_autostart = () => settingsView({ autostart: true });
    await data.actions.setAutostart(true);
    expect(fake.calls.at(-1)!.args).toEqual({ enabled: true });
    expect(data.store.getState().view?.autostart).toBe(true);
  });

  it.each<[string, "backup" | "exportMarkdown", string]>([
    ["backup_create", "backup", "Backup, including attachments, written to /b/2024"],
    ["export_markdown", "exportMarkdown", "Exported to /b/2024"],
  ])("%s tells where it wrote", async (cmd, action, notice) => {
    answers[cmd] = () => "/b/2024";
    await data.actions[action]();
    expect(notices.info).toEqual([notice]);
  });

  it("restores an item, then reloads all three", async () => {
    await data.actions.load();
    answers.trash_restore = () => null;
    answers.trash_list = () => [];
    answers.vault_info = () => vaultFacts({ entries: 11 });
    fake.calls.length = 0;
    await data.actions.restore(trashItem("e1", { entity_type: "context" }));
    expect(sent()).toEqual(["trash_restore", "settings_get", "vault_info", "trash_list"]);
    expect(fake.calls[0].args).toEqual({ entity_type: "context", id: "e1" });
    expect(notices.info).toEqual(["Restored"]);
    expect(data.store.getState()).toMatchObject({ trash: [], vault: { entries: 11 } });
  });

  it("stops after a failed restore", async () => {
    answers.trash_restore = () => {
      throw { code: "not_found", message: "not found: entry e1" };
    };
    await data.actions.restore(trashItem("e1"));
    expect(sent()).toEqual(["trash_restore"]);
    expect(notices).toEqual({ info: [], error: ["not found: entry e1"] });
  });

  it("quits without a message even when the call fails", async () => {
    answers.app_quit = () => {
      throw "quitting";
    };
    await data.actions.quit();
    expect(sent()).toEqual(["app_quit"]);
    expect(notices.error).toEqual([]);
  });
});
