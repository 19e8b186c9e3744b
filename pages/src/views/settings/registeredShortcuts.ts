// The user-configurable shortcuts of the workspace: panel cycling and Reader mode
// here, the Reader's thought keys through the handler its panel registered.
import { appShortcuts, type ShortcutKeys } from "./appShortcuts";
import { actionForKey, shortcutHandlerOf, type ShortcutHandler } from "./shortcutDispatch";
import type { AppShortcutContext } from "../../frame/app/appEvents";
import { isTypingField } from "../../frame/app/typingField";

const kReaderKeys = new Set(appShortcuts.filter((s) => s.scope === "reader").map((s) => s.id));
const kPopupRoles = new Set(["menu", "listbox", "dialog", "alertdialog", "combobox"]);
const kPressableTags = new Set(["button", "a", "summary", "select", "option"]);
const kPressableRoles = new Set(["button", "link", "menuitem", "checkbox", "radio", "switch", "tab", "option"]);

/** Inside a menu, listbox, dialog, combobox or popover. */
export function inPopup(el: Element | null): boolean {
  for (let at = el; at; at = at.parentElement) {
    if (kPopupRoles.has(at.getAttribute("role") ?? "")) return true;
    if (at.getAttribute("popover") !== null) return true;
  }
  return false;
}

function pressable(el: Element | null): boolean {
  if (!el) return false;
  return kPressableTags.has(el.tagName.toLowerCase()) || kPressableRoles.has(el.getAttribute("role") ?? "");
}

/** The panel an element sits in; "" outside every panel; null in the sidebar. */
function panelAround(el: Element | null): string | null {
  for (let at = el; at; at = at.parentElement) {
    const panel = at.getAttribute("data-panel");
    if (panel !== null) return panel;
    if (at.getAttribute("data-sidebar") !== null) return null;
  }
  return "";
}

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
    if (!panel || !context.canRead(panel) || inPopup(lookups.activeElement())) return false;
    // A held key toggles once.
    if (e.repeat) return true;
    context.setReader(panel, !context.readerOn(panel));
    return true;
  }
  if (!kReaderKeys.has(id) || !panel || !context.readerOn(panel)) return false;
  const focused = lookups.activeElement();
  if (isTypingField(focused) || inPopup(focused)) return false;
  // Keys from the sidebar or another panel are not this panel's.
  const from = panelAround(focused);
  if (from === null || (from !== "" && from !== panel)) return false;
  if ((id === "editThought" || id === "toggleBranch") && pressable(focused)) return false;
  // Only moving repeats while the key is held; the rest are swallowed.
  if (e.repeat && id !== "prevThought" && id !== "nextThought") return true;
  // A panel's handler declines a key by answering false.
  const handler = lookups.handlerOf(panel);
  return handler ? handler(id) !== false : false;
}
