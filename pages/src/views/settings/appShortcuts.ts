// The workspace's keyboard shortcuts, and the keys that are not theirs to take.

export type ShortcutScope = "global" | "reader";

export type ShortcutId =
  | "readerToggle"
  | "prevPanel"
  | "nextPanel"
  | "prevThought"
  | "nextThought"
  | "prevType"
  | "nextType"
  | "addBelow"
  | "editThought"
  | "toggleBranch"
  | "deleteThought"
  | "undoDelete";

export interface AppShortcut {
  id: ShortcutId;
  scope: ShortcutScope;
  label: string;
  hint: string;
  defaultKeys: string;
}

export const appShortcuts: readonly AppShortcut[] = Object.freeze([
  { id: "readerToggle", scope: "global", label: "Turn Reader mode on or off", hint: "For the panel you are in.", defaultKeys: "Alt+R" },
  { id: "prevPanel", scope: "global", label: "Previous panel", hint: "Not while you are typing.", defaultKeys: "Ctrl+ArrowLeft" },
  { id: "nextPanel", scope: "global", label: "Next panel", hint: "Not while you are typing.", defaultKeys: "Ctrl+ArrowRight" },
  {
    id: "prevThought",
    scope: "reader",
    label: "Previous thought",
    hint: "The one above, whether it is a note or inside an open branch.",
    defaultKeys: "ArrowUp",
  },
  {
    id: "nextThought",
    scope: "reader",
    label: "Next thought",
    hint: "The one below. Thoughts inside a closed branch are skipped.",
    defaultKeys: "ArrowDown",
  },
  {
    id: "prevType",
    scope: "reader",
    label: "Previous type or state",
    hint: "Note, Question (open, in progress, answered), Action (not started, in progress, done), Insight, Fact: backwards.",
    defaultKeys: "ArrowLeft",
  },
  { id: "nextType", scope: "reader", label: "Next type or state", hint: "The same order, forwards.", defaultKeys: "ArrowRight" },
  {
    id: "addBelow",
    scope: "reader",
    label: "Add a thought below, or an answer",
    hint: "On a question, its answer box. On any other thought, its “Add thought below” box: a new thought beneath it.",
    defaultKeys: "A",
  },
  { id: "editThought", scope: "reader", label: "Edit the thought", hint: "Enter saves it, Esc leaves it.", defaultKeys: "Enter" },
  {
    id: "toggleBranch",
    scope: "reader",
    label: "Open or close the thoughts below",
    hint: "On a thought that is inside a branch and has nothing below it, closes that branch.",
    defaultKeys: "Space",
  },
  {
    id: "deleteThought",
    scope: "reader",
    label: "Delete the thought",
    hint: "At once when nothing hangs from it; with thoughts below or answers, it asks first.",
    defaultKeys: "D",
  },
  {
    id: "undoDelete",
    scope: "reader",
    label: "Undo the last deletion here",
    hint: "Brings back what was deleted last in this context, once. Older deletions are in Recently deleted.",
    defaultKeys: "Ctrl+Z",
  },
] satisfies AppShortcut[]);

export type ShortcutKeys = Record<ShortcutId, string>;

export const defaultShortcuts: Readonly<ShortcutKeys> = Object.freeze(
  Object.fromEntries(appShortcuts.map((s) => [s.id, s.defaultKeys])) as ShortcutKeys,
);

export function shortcutById(id: ShortcutId): AppShortcut {
  return appShortcuts.find((s) => s.id === id)!;
}

export function isShortcutId(value: string): value is ShortcutId {
  return appShortcuts.some((s) => s.id === value);
}

/** Keys the application or the system already uses, with the use a refusal names. */
export const takenKeys: ReadonlyMap<string, string> = new Map([
  ["F6", "cycling the panels"],
  ["Shift+F6", "cycling the panels"],
  ["Ctrl+K", "switching context"],
  ["Ctrl+N", "a new context"],
  ["Ctrl+S", "taking a checkpoint"],
  ["Ctrl+B", "the context list"],
  ["Ctrl+W", "closing a panel"],
  ["Ctrl+Shift+T", "reopening a panel"],
  ["Ctrl+Shift+M", "maximizing a panel"],
  ["Ctrl+,", "Settings"],
  ["Ctrl+1", "Working"],
  ["Ctrl+2", "Inbox"],
  ["Ctrl+3", "Knowledge"],
  ["Ctrl+4", "Archive"],
  ["Ctrl+A", "selecting all"],
  ["Ctrl+C", "copying"],
  ["Ctrl+V", "pasting"],
  ["Ctrl+X", "cutting"],
  ["Ctrl+Z", "undoing"],
  ["Ctrl+Y", "redoing"],
  ["Ctrl+F", "finding"],
  ["Ctrl+P", "printing"],
  ["Ctrl+R", "reloading"],
  ["Ctrl+Shift+R", "reloading"],
  ["F5", "reloading"],
  ["F11", "full screen"],
  ["F12", "developer tools"],
  ["Alt+F4", "closing the window"],
  ["Ctrl+=", "zooming in"],
  ["Ctrl++", "zooming in"],
  ["Ctrl+Shift+=", "zooming in"],
  ["Ctrl+Shift++", "zooming in"],
  ["Ctrl+-", "zooming out"],
  ["Ctrl+0", "resetting the zoom"],
]);

/** Keys no shortcut may be or end in: they move around and edit. */
export const reservedKeys: ReadonlySet<string> = new Set(["Escape", "Tab", "Shift+Tab", "Backspace", "Delete"]);
