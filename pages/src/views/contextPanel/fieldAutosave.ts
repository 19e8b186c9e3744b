// One autosaved field of a context: what the input shows, whether it holds an unsaved edit,
// and the saves that carry it to the program: unsettled 600 ms after the last keystroke,
// settled when the field is left or the page flushes.
export type AutosaveState = "idle" | "pending" | "saving" | "saved";

export type AutosaveField = "title" | "next_action" | "current_state";

export const kAutosaveDelayMs = 600;

export interface AutosaveDeps {
  save(contextId: string, patch: Partial<Record<AutosaveField, string>>, settle: boolean): Promise<unknown>;
  showError(text: string): void;
  errorText(failure: unknown): string;
}

export interface AutosaveView {
  text: string;
  state: AutosaveState;
}

export interface FieldAutosave {
  readonly contextId: string;
  readonly field: AutosaveField;
  view(): AutosaveView;
  subscribe(listener: () => void): () => void;
  onChange(text: string): void;
  /** A settled save; null when everything is saved, else the failure's text. */
  flush(): Promise<string | null>;
  reset(): void;
  /** The value the program holds now (a new head arrived). */
  setStored(value: string): void;
}

export function createFieldAutosave(
  contextId: string,
  field: AutosaveField,
  stored: string,
  deps: AutosaveDeps,
): FieldAutosave {
  let storedValue = stored;
  let latest = stored;
  let dirty = false;
  let view: AutosaveView = { text: stored, state: "idle" };
  let timer: ReturnType<typeof setTimeout> | undefined;
  // Unsettled saves sent since the last settled one answered: a run the backend keeps open
  // until a settled save closes it, even when nothing is unsaved by then.
  let unsettledSent = 0;
  const listeners = new Set<() => void>();

  const show = (next: Partial<AutosaveView>) => {
    view = { ...view, ...next };
    for (const listener of [...listeners]) listener();
  };
  const cancelTimer = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };

  async function save(settle: boolean): Promise<string | null> {
    cancelTimer();
    const closesRun = settle && unsettledSent > 0;
    if (!dirty && !closesRun) return null;
    if (field === "title" && latest.trim() === "") return null;
    const sent = latest;
    const unsettledBefore = unsettledSent;
    if (!settle) unsettledSent += 1;
    show({ state: "saving" });
    try {
      await deps.save(contextId, { [field]: sent }, settle);
    } catch (failure) {
      const text = deps.errorText(failure);
      show({ state: "pending" });
      deps.showError(text);
      return text;
    }
    // Only the unsettled saves sent before this settled one are closed by it.
    if (settle) unsettledSent -= unsettledBefore;
    if (latest === sent) {
      dirty = false;
      show({ state: "saved" });
      return null;
    }
    // The user typed on meanwhile: a settled save goes again with the newer text; an
    // unsettled one leaves it to the timer that typing restarted.
    return settle ? save(true) : null;
  }

  return {
    contextId,
    field,
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    onChange(text) {
      latest = text;
      dirty = true;
      show({ text, state: "pending" });
      cancelTimer();
      timer = setTimeout(() => {
        timer = undefined;
        void save(false);
      }, kAutosaveDelayMs);
    },
    flush: () => save(true),
    reset() {
      cancelTimer();
      dirty = false;
      latest = storedValue;
      show({ text: storedValue, state: "idle" });
    },
    setStored(value) {
      storedValue = value;
      if (dirty || value === latest) return;
      latest = value;
      show({ text: value });
    },
  };
}
