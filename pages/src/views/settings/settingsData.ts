// What the open Settings dialog holds from the program, and the actions that
// change it. One per open dialog; replies fill their part as they arrive.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { CommandClientType } from "../../frame/commands/commandClient";
import type { Toaster } from "../../frame/ui/toast";
import { runGuarded } from "../../frame/ui/runGuarded";
import type { GlobalShortcutName, SettingsView, TrashItem, VaultFacts } from "./settingsTypes";

export type SettingsCommands = Pick<CommandClientType, "settings" | "vault" | "trash" | "ui">;

export interface SettingsDataState {
  view: SettingsView | null;
  vault: VaultFacts | null;
  trash: TrashItem[] | null;
}

export interface SettingsActions {
  /** Asks for all three together; a failed part stays as it was, without a message. */
  load(): Promise<void>;
  setGlobalShortcut(which: GlobalShortcutName, text: string): Promise<void>;
  setAutostart(enabled: boolean): Promise<void>;
  reveal(): Promise<void>;
  backup(): Promise<void>;
  exportMarkdown(): Promise<void>;
  restore(item: TrashItem): Promise<void>;
  quit(): Promise<void>;
}

export interface SettingsData {
  store: StoreApi<SettingsDataState>;
  actions: SettingsActions;
}

const kShortcutNames: Record<GlobalShortcutName, string> = { capture: "Capture", switch: "Switch" };

export function globalShortcutNotice(which: GlobalShortcutName, text: string): string {
  if (text === "") return `${kShortcutNames[which]} shortcut turned off`;
  return `${kShortcutNames[which]} shortcut is now ${text}`;
}

type Part = keyof SettingsDataState;

export function createSettingsData(client: SettingsCommands, toaster: Toaster): SettingsData {
  const store = createStore<SettingsDataState>()(() => ({ view: null, vault: null, trash: null }));

  // Only the newest request for a part may fill it, so a slow earlier reply
  // never replaces a later one.
  const latest: Record<Part, number> = { view: 0, vault: 0, trash: 0 };
  const request = <K extends Part>(part: K, call: () => Promise<unknown>) => {
    const ticket = ++latest[part];
    return call().then(
      (reply) => {
        if (ticket === latest[part]) store.setState({ [part]: reply } as Pick<SettingsDataState, K>);
      },
      () => {},
    );
  };
  const showView = (reply: unknown) => {
    ++latest.view;
    store.setState({ view: reply as SettingsView });
  };

  const load = async () => {
    await Promise.all([
      request("view", () => client.settings.get()),
      request("vault", () => client.vault.info()),
      request("trash", () => client.trash.list()),
    ]);
  };

  const actions: SettingsActions = {
    load,
    async setGlobalShortcut(which, text) {
      const done = await runGuarded(() => client.settings.setShortcut(which, text), toaster);
      if (!done) return;
      showView(done.value);
      toaster.info(globalShortcutNotice(which, text));
    },
    async setAutostart(enabled) {
      const done = await runGuarded(() => client.settings.setAutostart(enabled), toaster);
      if (done) showView(done.value);
    },
    async reveal() {
      await runGuarded(() => client.vault.reveal(), toaster);
    },
    async backup() {
      const done = await runGuarded(() => client.vault.backup(), toaster);
      if (done) toaster.info(`Backup, including attachments, written to ${String(done.value)}`);
    },
    async exportMarkdown() {
      const done = await runGuarded(() => client.vault.exportMarkdown(), toaster);
      if (done) toaster.info(`Exported to ${String(done.value)}`);
    },
    async restore(item) {
      const done = await runGuarded(() => client.trash.restore(item.entity_type, item.id), toaster);
      if (!done) return;
      toaster.info("Restored");
      await load();
    },
    async quit() {
      // The program is going away; there is nothing to tell the user here.
      await client.ui.quit().catch(() => {});
    },
  };

  return { store, actions };
}
