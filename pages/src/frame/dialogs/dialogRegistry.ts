// The table from dialog request type to the component that draws it. The root registers the
// views' dialogs (the host's own register themselves), so the host needs to know none of them.
import type { ComponentType } from "react";
import type { DialogFields, DialogType } from "./dialogRequest";

export type DialogComponent<T extends DialogType> = ComponentType<DialogFields<T>>;

export interface DialogRegistry {
  register<T extends DialogType>(type: T, component: DialogComponent<T>): () => void;
  lookup<T extends DialogType>(type: T): DialogComponent<T> | undefined;
  subscribe(listener: () => void): () => void;
}

export function createDialogRegistry(): DialogRegistry {
  const table = new Map<DialogType, DialogComponent<never>>();
  const listeners = new Set<() => void>();
  const changed = () => {
    for (const listener of [...listeners]) listener();
  };
  return {
    register(type, component) {
      table.set(type, component as DialogComponent<never>);
      changed();
      // Unregistering removes only this registration, not a later one for the same type.
      return () => {
        if (table.get(type) !== (component as DialogComponent<never>)) return;
        table.delete(type);
        changed();
      };
    },
    lookup<T extends DialogType>(type: T) {
      return table.get(type) as DialogComponent<T> | undefined;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The main page's one table. */
export const dialogRegistry: DialogRegistry = createDialogRegistry();

export function registerDialog<T extends DialogType>(type: T, component: DialogComponent<T>): () => void {
  return dialogRegistry.register(type, component);
}
