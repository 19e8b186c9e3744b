// What the workspace asks of the shortcut table: which shortcut a key press is,
// and which handler runs a panel's reader shortcuts.
import { appShortcuts, type ShortcutId, type ShortcutKeys } from "./appShortcuts";
import { keyTextOf, type KeyPress } from "./keyText";
import { effectiveShortcuts } from "./shortcutStore";

/** The shortcut a key press is bound to, or nothing. */
export function actionForKey(e: KeyPress, bindings: ShortcutKeys = effectiveShortcuts()): ShortcutId | undefined {
  const text = keyTextOf(e);
  if (text === undefined) return undefined;
  return appShortcuts.find((s) => bindings[s.id] === text)?.id;
}

export type ShortcutHandler = (id: ShortcutId) => boolean | void;

const handlers = new Map<string, ShortcutHandler>();

/**
 * Makes `handler` the one that runs the reader shortcuts of `panelId`. The
 * returned function removes it, unless another handler has taken its place.
 */
export function registerShortcutHandler(panelId: string, handler: ShortcutHandler): () => void {
  handlers.set(panelId, handler);
  return () => {
    if (handlers.get(panelId) === handler) handlers.delete(panelId);
  };
}

export function shortcutHandlerOf(panelId: string): ShortcutHandler | undefined {
  return handlers.get(panelId);
}
