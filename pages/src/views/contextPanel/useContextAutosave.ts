// The hook every autosaved field of the context panel is drawn with.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { registerFlusher } from "../../frame/store/flushRegistry";
import { errorText, toast } from "../../frame/ui/toast";
import { createFieldAutosave, type AutosaveDeps, type AutosaveField, type AutosaveState } from "./fieldAutosave";

export const autosaveDeps: AutosaveDeps = {
  save: (contextId, patch, settle) => CommandClient.context.autosave(contextId, patch, settle),
  showError: (text) => toast.error(text),
  errorText,
};

export interface ContextAutosave {
  text: string;
  state: AutosaveState;
  onChange(text: string): void;
  flush(): Promise<string | null>;
  reset(): void;
}

export function useContextAutosave(
  contextId: string,
  field: AutosaveField,
  stored: string,
  deps: AutosaveDeps = autosaveDeps,
): ContextAutosave {
  // A new context or field starts afresh; the stored value only seeds it.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a change of the stored value reaches the saver through setStored below.
  const saver = useMemo(() => createFieldAutosave(contextId, field, stored, deps), [contextId, field, deps]);
  useEffect(() => saver.setStored(stored), [saver, stored]);
  // Registered while shown; removed (and saved once more, to the context it was typed for) when
  // the field goes or its context changes.
  useEffect(() => {
    const unregister = registerFlusher(saver.flush);
    return () => {
      unregister();
      void saver.flush();
    };
  }, [saver]);
  const view = useSyncExternalStore(saver.subscribe, saver.view, saver.view);
  return { text: view.text, state: view.state, onChange: saver.onChange, flush: saver.flush, reset: saver.reset };
}
