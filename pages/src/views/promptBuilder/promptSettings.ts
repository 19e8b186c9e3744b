// The default instruction and the suggested actions of the prompt builder, kept per device in
// page storage as only what differs from the defaults.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";

export const kPromptSettingsKey = "mor.build-prompt";

export interface PromptAction {
  id: string;
  name: string;
  instruction: string;
}

export const kDefaultInstruction = [
  "Below are thoughts from my notes. They may be incomplete, exploratory, repetitive, or loosely connected.",
  "Use the nesting to understand how the thoughts relate. Infer the underlying goal where possible, but don't assume every thought is a direct instruction or a final decision.",
  "Preserve my intent. If something important is unclear or contradictory, point it out rather than making assumptions.",
].join("\n");

const kDefaultActions: readonly PromptAction[] = Object.freeze([
  {
    id: "implement",
    name: "Implement",
    instruction:
      "Implement the changes these thoughts are asking for. Inspect the existing code and its conventions first, keep the changes focused, and verify them. Then tell me what you changed and anything you left undone.",
  },
  {
    id: "plan",
    name: "Make a plan",
    instruction:
      "Organize these thoughts into a practical plan: group related ideas, put the steps in order, and note dependencies, open questions and what to do first. Do not carry out the steps yet.",
  },
  {
    id: "analyze",
    name: "Clarify my thoughts",
    instruction:
      "Help me clarify these thoughts. Identify the underlying goal, organize the ideas where useful, and point out important ambiguity, contradictions, or missing information. Do not implement anything.",
  },
]);

export const defaultActions = (): PromptAction[] => kDefaultActions.map((a) => ({ ...a }));
const kDefaultIds = new Set(kDefaultActions.map((a) => a.id));

/** Offered in the dialog only with both a name and an instruction. */
export const isOffered = (a: PromptAction) => a.name.trim() !== "" && a.instruction.trim() !== "";

const sameActions = (a: readonly PromptAction[], b: readonly PromptAction[]) =>
  a.length === b.length && a.every((x, i) => x.id === b[i].id && x.name === b[i].name && x.instruction === b[i].instruction);

/** The actions after restoring the defaults: the three as they were, then every own action. */
export const restoredActions = (actions: readonly PromptAction[]) => [
  ...defaultActions(),
  ...actions.filter((a) => !kDefaultIds.has(a.id)),
];

export const actionsAreDefault = (actions: readonly PromptAction[]) => sameActions(actions, kDefaultActions);

/** Whether restoring the defaults would change the list. */
export const restoringChanges = (actions: readonly PromptAction[]) => !sameActions(restoredActions(actions), actions);

function readActions(value: unknown): PromptAction[] {
  if (!Array.isArray(value)) return defaultActions();
  const seen = new Set<string>();
  const kept: PromptAction[] = [];
  for (const item of value) {
    if (typeof item !== "object" || item === null) continue;
    const { id, name, instruction } = item as Record<string, unknown>;
    if (typeof id !== "string" || id === "" || typeof name !== "string" || typeof instruction !== "string" || seen.has(id)) continue;
    seen.add(id);
    kept.push({ id, name, instruction });
  }
  return kept;
}

export function readPromptSettings(storage: PageStorage | undefined): { instruction: string; actions: PromptAction[] } {
  let stored: unknown = {};
  try {
    stored = JSON.parse(storage?.getItem(kPromptSettingsKey) ?? "{}");
  } catch {
    stored = {};
  }
  const object = typeof stored === "object" && stored !== null && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  return {
    instruction: typeof object.instruction === "string" ? object.instruction : kDefaultInstruction,
    actions: readActions(object.actions),
  };
}

export interface PromptSettingsState {
  instruction: string;
  actions: PromptAction[];
  /** False when the last write to page storage failed: the change holds until the app closes. */
  saved: boolean;
  setInstruction(text: string): void;
  restoreInstruction(): void;
  /** Adds an empty action; gives its id. */
  addAction(): string;
  changeAction(id: string, change: Partial<Pick<PromptAction, "name" | "instruction">>): void;
  deleteAction(id: string): void;
  restoreActions(): void;
}

export type PromptSettingsStore = StoreApi<PromptSettingsState>;

const randomPart = () => Math.random().toString(36).slice(2, 8);

export function createPromptSettingsStore(
  storage: () => PageStorage | undefined = browserStorage,
  now: () => number = Date.now,
): PromptSettingsStore {
  const first = readPromptSettings(storage());
  return createStore<PromptSettingsState>()((set, get) => {
    const write = (change: Partial<Pick<PromptSettingsState, "instruction" | "actions">>) => {
      const next = { ...get(), ...change };
      const stored: Record<string, unknown> = {};
      if (next.instruction !== kDefaultInstruction) stored.instruction = next.instruction;
      if (!actionsAreDefault(next.actions)) stored.actions = next.actions.map(({ id, name, instruction }) => ({ id, name, instruction }));
      let saved = true;
      try {
        const place = storage();
        if (!place) saved = false;
        else if (Object.keys(stored).length === 0) place.removeItem(kPromptSettingsKey);
        else place.setItem(kPromptSettingsKey, JSON.stringify(stored));
      } catch {
        saved = false;
      }
      set({ ...change, saved });
    };
    return {
      ...first,
      saved: true,
      setInstruction: (instruction) => write({ instruction }),
      restoreInstruction: () => write({ instruction: kDefaultInstruction }),
      addAction() {
        const id = `own-${now().toString(36)}-${randomPart()}`;
        write({ actions: [...get().actions, { id, name: "", instruction: "" }] });
        return id;
      },
      changeAction: (id, change) => write({ actions: get().actions.map((a) => (a.id === id ? { ...a, ...change } : a)) }),
      deleteAction: (id) => write({ actions: get().actions.filter((a) => a.id !== id) }),
      restoreActions: () => write({ actions: restoredActions(get().actions) }),
    };
  });
}

export const promptSettingsStore: PromptSettingsStore = createPromptSettingsStore();

export function usePromptSettings<T>(pick: (s: PromptSettingsState) => T): T {
  return useStore(promptSettingsStore, pick);
}
