// Whether a key text may become a workspace shortcut, and which stored ones survive loading.
import { appShortcuts, reservedKeys, shortcutById, takenKeys, type ShortcutId, type ShortcutKeys } from "./appShortcuts";
import { keyPartOf, keyParts } from "./keyText";

const kFunctionKey = /^F\d{1,2}$/;

/** The refusals that depend only on the shortcut and its text (the first failure wins). */
export function checkOwnKeys(id: ShortcutId, text: string | undefined): string | undefined {
  const key = text ? keyPartOf(text) : "";
  if (!text || key === "") return "Press a key.";
  if (reservedKeys.has(text) || reservedKeys.has(key)) {
    const named = reservedKeys.has(text) ? text : key;
    return `${named} cannot be a shortcut: it is needed for moving around and editing.`;
  }
  const use = takenKeys.get(text);
  if (use !== undefined && !(id === "undoDelete" && text === "Ctrl+Z")) return `That is already used for ${use}.`;
  if (shortcutById(id).scope === "global") {
    const modifiers = keyParts(text).slice(0, -1);
    if (!modifiers.includes("Ctrl") && !modifiers.includes("Alt") && !kFunctionKey.test(key))
      return "A shortcut that works everywhere needs Ctrl or Alt (or a function key), so it can never be taken for something you type.";
  }
  return undefined;
}

/** Why `text` can't be the key of `id` beside the other shortcuts in `effective`, or nothing when it can. */
export function checkShortcut(id: ShortcutId, text: string | undefined, effective: ShortcutKeys): string | undefined {
  const own = checkOwnKeys(id, text);
  if (own !== undefined) return own;
  const holder = appShortcuts.find((s) => s.id !== id && effective[s.id] === text);
  return holder ? `Already used for “${holder.label}”. Change that one first.` : undefined;
}

export type ShortcutChanges = Partial<ShortcutKeys>;

export function overlay(defaults: ShortcutKeys, changed: ShortcutChanges): ShortcutKeys {
  return { ...defaults, ...changed };
}

/**
 * The changes kept from a stored value: strings that differ from their default
 * and pass the shortcut's own checks; then, while two shortcuts end up on the
 * same key, the first kept one of them in table order is dropped.
 */
export function keptChanges(stored: unknown, defaults: ShortcutKeys): ShortcutChanges {
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return {};
  const raw = stored as Record<string, unknown>;
  const kept: ShortcutChanges = {};
  for (const { id } of appShortcuts) {
    if (!Object.hasOwn(raw, id)) continue;
    const value = raw[id];
    if (typeof value !== "string" || value === defaults[id]) continue;
    if (checkOwnKeys(id, value) === undefined) kept[id] = value;
  }
  for (;;) {
    const effective = overlay(defaults, kept);
    const clash = appShortcuts.find(
      (s) => kept[s.id] !== undefined && appShortcuts.some((o) => o.id !== s.id && effective[o.id] === effective[s.id]),
    );
    if (!clash) return kept;
    delete kept[clash.id];
  }
}
