// Dialogs whose code is a chunk of its own, loaded the first time one is asked for: the page's
// first frame waits for none of them. The type is registered at once with a stand-in, so a
// request made while the chunk is on its way stays open and is drawn when the chunk arrives;
// from then on the dialog's own component is the registered one and draws at once.
import { useEffect } from "react";
import { dialogRegistry, type DialogComponent, type DialogRegistry } from "./dialogRegistry";
import type { DialogType } from "./dialogRequest";

const loaders = new Set<() => Promise<void>>();

export function registerLazyDialog<T extends DialogType>(
  type: T,
  load: () => Promise<DialogComponent<T>>,
  registry: DialogRegistry = dialogRegistry,
): () => void {
  let registered = true;
  let loading: Promise<void> | null = null;
  const start = () =>
    (loading ??= load().then(
      (component) => {
        if (registered) unregister = registry.register(type, component);
      },
      (error: unknown) => {
        // Carried inside the program, so this should not happen. Without a registration the
        // host closes the request instead of leaving the page believing a dialog is open.
        console.error(`The "${type}" dialog did not load`, error);
        if (registered) unregister();
      },
    ));
  function Arriving() {
    useEffect(() => void start(), []);
    return null;
  }
  let unregister = registry.register(type, Arriving as DialogComponent<T>);
  loaders.add(start);
  return () => {
    registered = false;
    loaders.delete(start);
    unregister();
  };
}

/** A view's dialogs by type, each loaded the first time it is asked for. */
export type LazyDialogs = { [T in DialogType]?: () => Promise<DialogComponent<T>> };

/** Registers each of `dialogs` as `registerLazyDialog` does; gives the undoing of all of them. */
export function registerLazyDialogs(dialogs: LazyDialogs, registry: DialogRegistry = dialogRegistry): () => void {
  const undo = Object.entries(dialogs).map(([type, load]) =>
    registerLazyDialog(type as DialogType, load as () => Promise<DialogComponent<DialogType>>, registry),
  );
  return () => undo.forEach((u) => u());
}

/** Loads every dialog registered so far, for tests that draw them without waiting. */
export function loadLazyDialogs(): Promise<void> {
  return Promise.all([...loaders].map((load) => load())).then(() => {});
}
