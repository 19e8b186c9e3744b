// What the main window knows of AI: the last settings view and each context's last AI
// setting, shared by the AI settings, the context header and the conversion dialog; and the
// connection last chosen for a conversion (`mor.ai.connection`).
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";
import { CommandClient } from "../../frame/commands/commandClient";
import { PageCommandError } from "../../frame/commands/pageCommandError";
import { errorText, toast, type Toaster } from "../../frame/ui/toast";
import type { AiSetting, AiSettingsView } from "./aiTypes";

export const kAiConnectionKey = "mor.ai.connection";

export interface AiSettingsState {
  settings: AiSettingsView | null;
  contexts: Readonly<Record<string, AiSetting>>;
  setAiSettings(view: AiSettingsView): void;
  putContextAiSetting(setting: AiSetting): void;
}

export type AiSettingsStore = StoreApi<AiSettingsState>;

export function createAiSettingsStore(): AiSettingsStore {
  return createStore<AiSettingsState>()((set) => ({
    settings: null,
    contexts: {},
    setAiSettings: (settings) => set({ settings }),
    putContextAiSetting: (setting) => set(({ contexts }) => ({ contexts: { ...contexts, [setting.context_id]: setting } })),
  }));
}

export const aiSettingsStore: AiSettingsStore = createAiSettingsStore();

export function useAiSettings<T>(select: (state: AiSettingsState) => T): T {
  return useStore(aiSettingsStore, select);
}

type SettingCall = (contextId: string) => Promise<unknown>;

/** Loads a context's setting into the store; a context that is not there stays silent. */
export async function loadContextAiSetting(
  contextId: string,
  store: AiSettingsStore = aiSettingsStore,
  call: SettingCall = CommandClient.ai.setting,
  toaster: Toaster = toast,
): Promise<AiSetting | null> {
  try {
    const setting = (await call(contextId)) as AiSetting;
    store.getState().putContextAiSetting(setting);
    return setting;
  } catch (error) {
    if (!(error instanceof PageCommandError && error.code === "not_found")) toaster.error(errorText(error));
    return null;
  }
}

export function readRememberedConnection(storage: () => PageStorage | undefined = browserStorage): string | null {
  try {
    return storage()?.getItem(kAiConnectionKey) ?? null;
  } catch {
    return null;
  }
}

export function rememberConnection(id: string, storage: () => PageStorage | undefined = browserStorage): void {
  try {
    storage()?.setItem(kAiConnectionKey, id);
  } catch {
    // storage out of reach: the choice is only not remembered
  }
}
