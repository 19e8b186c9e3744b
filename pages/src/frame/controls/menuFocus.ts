// Where the focus goes when a drop-down menu closes.

export type MenuCloseFocus = "after" | "stay" | "trigger";

/**
 * With a `focusAfter` function the caller decides; a focus that already moved outside the menu
 * (into a dialog an item opened, say) stays there; anything else returns to the trigger.
 */
export function menuCloseFocus(
  hasFocusAfter: boolean,
  focused: Element | null,
  menu: Element | null,
  body: Element | null,
): MenuCloseFocus {
  if (hasFocusAfter) return "after";
  if (focused && focused !== body && !(menu && menu.contains(focused))) return "stay";
  return "trigger";
}
