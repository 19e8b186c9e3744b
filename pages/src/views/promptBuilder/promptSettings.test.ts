import { describe, expect, it } from "vitest";
import type { PageStorage } from "../../frame/appearance/pageStorage";
import { createPromptSettingsStore, defaultActions, kDefaultInstruction, kPromptSettingsKey, readPromptSettings, restoringChanges } from "./promptSettings";

function memoryStorage(initial: Record<string, string> = {}, refuse = false): PageStorage & { map: Map<string, string> } {
  const map = new Map(Object.entries(initial));
  return {
    map,
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => {
      if (refuse) throw new Error("quota");
      map.set(k, v);
    },
    removeItem: (k) => void map.delete(k),
    key: (i) => [...map.keys()][i] ?? null,
    get length() {
      return map.size;
    },
  };
}

const stored = (storage: { map: Map<string, string> }) => {
  const text = storage.map.get(kPromptSettingsKey);
  return text === undefined ? undefined : JSON.parse(text);
};

describe("reading the prompt settings", () => {
  const own = { id: "own-1", name: "Sort", instruction: "Sort them." };
  it.each<[string, string | null, string, unknown[]]>([
    ["nothing stored", null, kDefaultInstruction, defaultActions()],
    ["unreadable text", "{not json", kDefaultInstruction, defaultActions()],
    ["a list instead of an object", "[1]", kDefaultInstruction, defaultActions()],
    ["an empty instruction and an empty list", '{"instruction":"","actions":[]}', "", []],
    ["a non-text instruction and a non-list", '{"instruction":7,"actions":{}}', kDefaultInstruction, defaultActions()],
    [
      "entries kept only when whole, first of a repeated id, reduced to their fields",
      JSON.stringify({
        actions: [own, { ...own, name: "again" }, { id: "", name: "x", instruction: "y" }, { id: "b", name: 1, instruction: "y" }, "x", null, { id: "c", name: "", instruction: "", extra: true }],
      }),
      kDefaultInstruction,
      [own, { id: "c", name: "", instruction: "" }],
    ],
  ])("%s", (_name, text, instruction, actions) => {
    const storage = memoryStorage(text === null ? {} : { [kPromptSettingsKey]: text });
    expect(readPromptSettings(storage)).toEqual({ instruction, actions });
  });
});

describe("writing the prompt settings", () => {
  it("keeps only what differs, and removes the key when nothing does", () => {
    const storage = memoryStorage();
    const store = createPromptSettingsStore(() => storage);
    store.getState().setInstruction("Be brief.");
    expect(stored(storage)).toEqual({ instruction: "Be brief." });
    store.getState().setInstruction(kDefaultInstruction);
    expect(storage.map.has(kPromptSettingsKey)).toBe(false);
    store.getState().setInstruction("");
    expect(stored(storage)).toEqual({ instruction: "" });
    store.getState().restoreInstruction();
    expect(storage.map.has(kPromptSettingsKey)).toBe(false);
  });

  it("restores the three defaults, then the own actions, after a rename and an addition", () => {
    const storage = memoryStorage();
    const store = createPromptSettingsStore(() => storage, () => 36 ** 3);
    expect(restoringChanges(store.getState().actions)).toBe(false);
    store.getState().changeAction("plan", { name: "Plan it" });
    const id = store.getState().addAction();
    expect(id).toMatch(/^own-1000-[0-9a-z]{0,6}$/);
    store.getState().changeAction(id, { name: "Sort", instruction: "Sort them." });
    store.getState().deleteAction("implement");
    expect(restoringChanges(store.getState().actions)).toBe(true);
    store.getState().restoreActions();
    expect(store.getState().actions.map((a) => [a.id, a.name])).toEqual([
      ["implement", "Implement"],
      ["plan", "Make a plan"],
      ["analyze", "Clarify my thoughts"],
      [id, "Sort"],
    ]);
    expect(stored(storage).actions).toHaveLength(4);
    store.getState().deleteAction(id);
    expect(storage.map.has(kPromptSettingsKey)).toBe(false);
    expect(restoringChanges(store.getState().actions)).toBe(false);
  });

  it("holds a change the storage refused and says it was not saved, until a write succeeds", () => {
    const refusing = memoryStorage({}, true);
    const store = createPromptSettingsStore(() => refusing);
    store.getState().setInstruction("Be brief.");
    expect(store.getState()).toMatchObject({ instruction: "Be brief.", saved: false });
    store.getState().restoreInstruction();
    expect(store.getState().saved).toBe(true);
  });
});
