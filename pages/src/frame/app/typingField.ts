// Whether the focus sits where the user types text.

const kNotTextInputs = new Set(["checkbox", "radio", "button", "submit", "reset", "image", "file", "range", "color"]);

function isTypingElement(el: Element): boolean {
  const tag = el.tagName.toLowerCase();
  if (tag === "textarea" || tag === "select") return true;
  if (tag === "input") return !kNotTextInputs.has((el.getAttribute("type") ?? "text").toLowerCase());
  if (el.getAttribute("role") === "textbox") return true;
  if ((el as HTMLElement).isContentEditable === true) return true;
  const editable = el.getAttribute("contenteditable");
  return editable !== null && editable.toLowerCase() !== "false";
}

/** A text area, a select, a text input, something editable or a textbox, or anything inside one. */
export function isTypingField(el: Element | null): boolean {
  for (let at = el; at; at = at.parentElement) if (isTypingElement(at)) return true;
  return false;
}
