// The user-configurable shortcuts of the workspace: panel cycling and Reader mode
// here, the Reader's thought keys through the handler its panel registered.
import { appShortcuts, type ShortcutKeys } from "../settings/appShortcuts";
import { actionForKey, shortcutHandlerOf, type ShortcutHandler } from "../settings/shortcutDispatch";
import type { AppShortcutContext } from "./appEvents";
import { isTypingField } from "./typingField";

const kReaderKeys = new Set(appShortcuts.filter((s) => s.scope === "reader").map((s) => s.id));

export interface ShortcutLookups {
  handlerOf(panelId: string): ShortcutHandler | undefined;
  activeElement(): Element | null;
}

const pageLookups: ShortcutLookups = {
  handlerOf: shortcutHandlerOf,
  activeElement: () => (typeof document === "undefined" ? null : document.activeElement),
};

/** Runs the shortcut the key is bound to; true when it took the key. */
export function dispatchRegisteredShortcut(
  e: KeyboardEvent,
  context: AppShortcutContext,
  lookups: ShortcutLookups = pageLookups,
): boolean {
  if (e.defaultPrevented || e.isComposing || context.blocked) return false;
  const id = actionForKey(e, context.bindings as ShortcutKeys);
  if (!id) return false;
  const panel = context.activePanel;
  if (id === "prevPanel" || id === "nextPanel") {
    // Ctrl+arrows move the caret by words while typing.
    if (isTypingField(lookups.activeElement())) return false;
    context.cyclePanel(id === "prevPanel" ? -1 : 1);
    return true;
  }
  if (id === "readerToggle") {
    if (!panel || !context.canRead(panel)) return false;
    context.setReader(panel, !context.readerOn(panel));
    return true;
  }
  if (!kReaderKeys.has(id) || !panel || !context.readerOn(panel)) return false;
  if (isTypingField(lookups.activeElement())) return false;
  // A panel's handler declines a key by answering false.
  const handler = lookups.handlerOf(panel);
  return handler ? handler(id) !== false : false;
}
