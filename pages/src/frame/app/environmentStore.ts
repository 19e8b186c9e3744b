// What the program says about its environment, and the global shortcuts, for the views that show them.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { CommandClient } from "../commands/commandClient";

export interface AppEnvironment {
  tutorial: boolean;
  tutorial_supported: boolean;
  fresh: boolean;
}

export interface ShortcutKeys {
  capture: string | null;
  switch: string | null;
  captureError: string | null;
  switchError: string | null;
}

export interface EnvironmentState {
  env: AppEnvironment | null;
  keys: ShortcutKeys | null;
}

export interface EnvironmentDeps {
  getEnvironment: () => Promise<unknown>;
  getSettings: () => Promise<unknown>;
}

export const kEnvironmentTries = 60;
export const kRetryMs = 200;

export interface EnvironmentStore {
  store: StoreApi<EnvironmentState>;
  loadEnvironment(): Promise<void>;
  loadShortcutKeys(): Promise<void>;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function text(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export function createEnvironmentStore(deps: EnvironmentDeps): EnvironmentStore {
  const store = createStore<EnvironmentState>()(() => ({ env: null, keys: null }));
  let loading: Promise<void> | null = null;

  async function tryEnvironment(): Promise<void> {
    for (let attempt = 1; attempt <= kEnvironmentTries; attempt++) {
      try {
        const env = (await deps.getEnvironment()) as AppEnvironment;
        store.setState({ env });
        return;
      } catch {
        // The program's state may not be ready yet.
      }
      await wait(kRetryMs);
    }
  }

  return {
    store,
    loadEnvironment() {
      loading ??= tryEnvironment();
      return loading;
    },
    async loadShortcutKeys() {
      try {
        const reply = ((await deps.getSettings()) ?? {}) as Record<string, unknown>;
        store.setState({
          keys: {
            capture: text(reply.capture_shortcut),
            switch: text(reply.switch_shortcut),
            captureError: text(reply.capture_error),
            switchError: text(reply.switch_error),
          },
        });
      } catch {
        // Keys stay as they were.
      }
    },
  };
}

export const environmentStore: EnvironmentStore = createEnvironmentStore({
  getEnvironment: () => CommandClient.environment.get(),
  getSettings: () => CommandClient.settings.get(),
});

export const { loadEnvironment, loadShortcutKeys } = environmentStore;

export function useEnvironmentStore<T>(selector: (state: EnvironmentState) => T): T {
  return useStore(environmentStore.store, selector);
}
