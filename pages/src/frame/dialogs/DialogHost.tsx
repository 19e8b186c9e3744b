// Draws the one dialog the UI store asks for, with the component registered for its type.
import { Suspense, useEffect, useSyncExternalStore, type ComponentType } from "react";
import { useStore } from "zustand";
import { uiStore, type UiStore } from "../ui/uiStore";
import { dialogIdentity, type DialogRequest } from "./dialogRequest";
import { dialogRegistry, type DialogRegistry } from "./dialogRegistry";
// The pickers this host draws by itself.
import "./hostDialogs";

export interface DialogHostProps {
  store?: UiStore;
  registry?: DialogRegistry;
}

export function DialogHost({ store = uiStore, registry = dialogRegistry }: DialogHostProps) {
  const request = useStore(store, (s) => s.dialog);
  const Component = useSyncExternalStore(
    registry.subscribe,
    () => (request ? registry.lookup(request.type) : undefined),
    () => (request ? registry.lookup(request.type) : undefined),
  );
  const missing = request !== null && Component === undefined;

  // A request nothing can draw would leave the page believing a dialog is open.
  useEffect(() => {
    if (!missing || store.getState().dialog !== request) return;
    console.error(`no dialog is registered for "${request.type}"`);
    store.getState().closeDialog();
  }, [missing, request, store]);

  if (!request || !Component) return null;
  const { type: _type, ...fields } = request;
  const Dialog = Component as ComponentType<Omit<DialogRequest, "type">>;
  // A dialog whose code loads on first use draws nothing until it has come.
  return (
    <Suspense fallback={null}>
      <Dialog key={dialogIdentity(request)} {...fields} />
    </Suspense>
  );
}
