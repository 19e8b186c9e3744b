import { describe, expect, it } from "vitest";
import { PageCommandError } from "../../frame/commands/pageCommandError";
import type { PageStorage } from "../../frame/appearance/pageStorage";
import {
  createAiSettingsStore,
  kAiConnectionKey,
  loadContextAiSetting,
  readRememberedConnection,
  rememberConnection,
} from "./aiSettingsStore";
import type { AiSetting } from "./aiTypes";

const setting = (contextId: string, enabled: boolean): AiSetting => ({
  context_id: contextId,
  enabled,
  updated_at: enabled ? 5 : null,
  destinations: [],
});

function recordingToaster() {
  const errors: string[] = [];
  return { errors, toaster: { info: () => {}, error: (text: string) => void errors.push(text) } };
}

describe("the AI settings store", () => {
  it("keeps each context's setting apart", async () => {
    const store = createAiSettingsStore();
    const { toaster } = recordingToaster();
    await loadContextAiSetting("c1", store, () => Promise.resolve(setting("c1", true)), toaster);
    await loadContextAiSetting("c2", store, () => Promise.resolve(setting("c2", false)), toaster);
    store.getState().putContextAiSetting(setting("c1", false));
    expect(store.getState().contexts).toEqual({ c1: setting("c1", false), c2: setting("c2", false) });
  });

  it.each([
    { what: "a context that is not there stays silent", error: new PageCommandError("not_found", "not found: context c9"), toasts: [] },
    { what: "another failure is told", error: new PageCommandError("ai_not_here", "AI can only be used from the main window"), toasts: ["AI can only be used from the main window"] },
  ])("$what", async ({ error, toasts }) => {
    const store = createAiSettingsStore();
    const { errors, toaster } = recordingToaster();
    const got = await loadContextAiSetting("c9", store, () => Promise.reject(error), toaster);
    expect(got).toBeNull();
    expect(store.getState().contexts).toEqual({});
    expect(errors).toEqual(toasts);
  });
});

describe("the remembered connection", () => {
  const throwing = (): PageStorage => {
    throw new Error("storage is off");
  };
  it("is read back as stored", () => {
    const entries = new Map<string, string>();
    const storage = {
      getItem: (k: string) => entries.get(k) ?? null,
      setItem: (k: string, v: string) => void entries.set(k, v),
    } as unknown as PageStorage;
    expect(readRememberedConnection(() => storage)).toBeNull();
    rememberConnection("conn-7", () => storage);
    expect(entries.get(kAiConnectionKey)).toBe("conn-7");
    expect(readRememberedConnection(() => storage)).toBe("conn-7");
  });
  it("reads as none and writes nothing when storage throws", () => {
    expect(readRememberedConnection(throwing)).toBeNull();
    expect(() => rememberConnection("conn-7", throwing)).not.toThrow();
  });
});
