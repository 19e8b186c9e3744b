// Key presses written as shortcut texts: "Ctrl+Shift+K", "Alt+R", "ArrowUp".

export type KeyPress = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

const kLoneModifiers = new Set(["Control", "Shift", "Alt", "Meta", "AltGraph", "OS"]);

const kNamedKeys = new Set([
  "ArrowUp",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "Enter",
  "Escape",
  "Tab",
  "Backspace",
  "Delete",
  "Home",
  "End",
  "PageUp",
  "PageDown",
  "Insert",
]);

const kFunctionKey = /^F\d{1,2}$/;

function workspaceKey(e: KeyPress): string | undefined {
  const letter = /^Key([A-Z])$/.exec(e.code);
  if (letter) return letter[1];
  const digit = /^Digit(\d)$/.exec(e.code);
  if (digit) return digit[1];
  if (e.code === "Space" || e.key === " ") return "Space";
  if (kFunctionKey.test(e.key) || kNamedKeys.has(e.key)) return e.key;
  if ([...e.key].length === 1) return e.key.toUpperCase();
  return undefined;
}

/** The text of a workspace shortcut for a key press; nothing for a lone modifier or an unknown key. */
export function keyTextOf(e: KeyPress): string | undefined {
  if (kLoneModifiers.has(e.key)) return undefined;
  const key = workspaceKey(e);
  if (key === undefined) return undefined;
  const parts: string[] = [];
  if (e.ctrlKey || e.metaKey) parts.push("Ctrl");
  if (e.altKey) parts.push("Alt");
  if (e.shiftKey) parts.push("Shift");
  parts.push(key);
  return parts.join("+");
}

const kGlobalCodeNames = new Set(["Enter", "Tab", "Backquote", "Minus", "Equal", "Comma", "Period", "Slash"]);

function globalKey(code: string): string | undefined {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1];
  const digit = /^Digit(\d)$/.exec(code);
  if (digit) return digit[1];
  if (kFunctionKey.test(code) || code === "Space" || kGlobalCodeNames.has(code)) return code;
  return undefined;
}

/**
 * The text of a system-wide shortcut for a key press, in the names the
 * program's shortcut parser knows; nothing until a modifier and a usable key
 * are pressed together.
 */
export function globalKeyTextOf(e: KeyPress): string | undefined {
  if (kLoneModifiers.has(e.key)) return undefined;
  const parts: string[] = [];
  if (e.ctrlKey) parts.push("Ctrl");
  if (e.altKey) parts.push("Alt");
  if (e.shiftKey) parts.push("Shift");
  if (e.metaKey) parts.push("Super");
  if (parts.length === 0) return undefined;
  const key = globalKey(e.code);
  if (key === undefined) return undefined;
  parts.push(key);
  return parts.join("+");
}

/** The "+"-separated parts of a text; a text ending in "+" has "+" as its key. */
export function keyParts(text: string): string[] {
  if (text === "") return [];
  if (text.endsWith("+")) {
    const rest = text.slice(0, -1);
    const modifiers = rest === "" ? [] : rest.split("+").filter((p) => p !== "");
    return [...modifiers, "+"];
  }
  return text.split("+");
}

/** The key of a text: its last part; "" when there is none. */
export function keyPartOf(text: string): string {
  return keyParts(text).at(-1) ?? "";
}

const kShownKeys: Record<string, string> = {
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  Escape: "Esc",
};

/** The caps a workspace shortcut is drawn with: arrows as arrows, Escape as "Esc". */
export function shownKeyCaps(text: string): string[] {
  return keyParts(text).map((part) => kShownKeys[part] ?? part);
}
