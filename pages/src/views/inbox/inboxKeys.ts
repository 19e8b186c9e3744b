// The Inbox list's keys: which key press asks for which action.
import type { KeyboardMove } from "./taskMoves";

export type InboxAction =
  | KeyboardMove
  | "select-all"
  | "next"
  | "previous"
  | "extend-next"
  | "extend-previous"
  | "right"
  | "left"
  | "escape"
  | "step"
  | "star"
  | "file"
  | "new-context"
  | "archive"
  | "delete"
  | "edit"
  | "add-subtask";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

const kWithCtrl: Record<string, InboxAction> = {
  ArrowUp: "move-up",
  ArrowDown: "move-down",
  "]": "move-in",
  "[": "move-out",
  a: "select-all",
};

const kWithShift: Record<string, InboxAction> = {
  ArrowDown: "extend-next",
  j: "extend-next",
  ArrowUp: "extend-previous",
  k: "extend-previous",
};

const kPlain: Record<string, InboxAction> = {
  ArrowDown: "next",
  j: "next",
  ArrowUp: "previous",
  k: "previous",
  ArrowRight: "right",
  ArrowLeft: "left",
  Escape: "escape",
  " ": "step",
  p: "star",
  f: "file",
  Enter: "file",
  n: "new-context",
  x: "archive",
  Delete: "delete",
  Backspace: "delete",
  e: "edit",
  a: "add-subtask",
};

const lookup = (table: Record<string, InboxAction>, key: string): InboxAction | null =>
  Object.hasOwn(table, key) ? table[key] : null;

export function inboxAction(press: KeyPress): InboxAction | null {
  if (press.altKey) return null;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  if (press.ctrlKey || press.metaKey) return press.shiftKey ? null : lookup(kWithCtrl, key);
  if (press.shiftKey) return lookup(kWithShift, key) ?? lookup(kPlain, key);
  return lookup(kPlain, key);
}
