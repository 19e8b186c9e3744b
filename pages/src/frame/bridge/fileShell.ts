// The shell's file dialog and the files dragged onto the main window. Both
// hand paths to the page that the attachment commands then accept; nothing
// else can name a file on disk.
import { listen, type Unlisten } from "./bridge";

/** What the shell reports while files are dragged over the main window; positions in physical pixels. */
export type DragDropEvent =
  | { type: "enter" | "over"; position: { x: number; y: number } }
  | { type: "leave" }
  | { type: "drop"; paths: string[]; position: { x: number; y: number } };

export const kDragDropEvent = "mor://drag-drop";

interface BridgeWithFiles {
  shell?: { openFiles?: () => Promise<unknown> };
}

/** Opens the system's file dialog (several files); resolves with the chosen paths, or null when cancelled. */
export async function chooseFiles(): Promise<string[] | null> {
  const shell = (typeof window === "undefined" ? undefined : (window.__morBridge as BridgeWithFiles | undefined))?.shell;
  if (!shell?.openFiles) throw new Error("the shell has no file dialog");
  const chosen = await shell.openFiles();
  if (!Array.isArray(chosen) || chosen.length === 0) return null;
  return chosen.filter((p): p is string => typeof p === "string");
}

/** Follows the drags of files over the main window; the returned function stops following. */
export function listenDragDrop(cb: (event: DragDropEvent) => void): Unlisten {
  return listen<DragDropEvent>(kDragDropEvent, cb);
}
