// Short notices at the foot of the window: at most 4 at once, each gone after its lifetime.
import { uiStore, type ToastKind, type UiStore } from "./uiStore";

export const kInfoToastMs = 2600;
export const kErrorToastMs = 6000;
const kKeptBeforeNew = 3;

export interface Toaster {
  info(text: string): void;
  error(text: string): void;
}

export function createToaster(store: UiStore): Toaster {
  let lastId = 0;
  const show = (kind: ToastKind, text: string) => {
    const id = ++lastId;
    store.setState(({ toasts }) => ({ toasts: [...toasts.slice(-kKeptBeforeNew), { id, kind, text }] }));
    setTimeout(
      () => {
        const { toasts } = store.getState();
        if (toasts.some((t) => t.id === id)) store.setState({ toasts: toasts.filter((t) => t.id !== id) });
      },
      kind === "error" ? kErrorToastMs : kInfoToastMs,
    );
  };
  return { info: (text) => show("info", text), error: (text) => show("error", text) };
}

export const toast: Toaster = createToaster(uiStore);

/** What a failure says: an error's message, else the value as text. */
export function errorText(value: unknown): string {
  return value instanceof Error ? value.message : String(value);
}
