// Files dragged from the desktop onto the main window: which context they would go to while
// they hover, and attaching them where they are let go.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { listenDragDrop, type DragDropEvent } from "../../frame/bridge/fileShell";
import { toast as pageToast, type Toaster } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { attachFiles } from "./attachFiles";

export const kNotebookDropText = "Files are attached to contexts. Drop it on a context panel.";

export interface DropTargetState {
  /** The context the files would be attached to. */
  target: string | null;
  /** The context panel under the pointer; null off any panel. */
  panel: string | null;
}

const kNoTarget: DropTargetState = { target: null, panel: null };

export const dropTargetStore = createStore<DropTargetState>(() => kNoTarget);

export const useDropTarget = <T>(select: (s: DropTargetState) => T): T => useStore(dropTargetStore, select);

/** Whether a context panel draws itself as the place the dragged files would go. */
export function isPanelDropTarget(state: DropTargetState, contextId: string, panelId: string, primary: boolean): boolean {
  if (state.target === null || state.target !== contextId) return false;
  return state.panel !== null ? state.panel === panelId : primary;
}

export interface DropPlace extends DropTargetState {
  /** The pointer is over a notebook panel, where files have no place. */
  notebook: boolean;
}

export interface DropLocator {
  elementFromPoint(x: number, y: number): Element | null;
  /** Physical pixels per CSS pixel; 0 or missing reads as 1. */
  ratio: number | undefined;
  /** The active context, where files go when they are not over a context panel. */
  active: string | null;
}

/** Where files at a position in physical pixels would go. */
export function findDropTarget(position: { x: number; y: number } | undefined, at: DropLocator): DropPlace {
  const elsewhere: DropPlace = { target: at.active, panel: null, notebook: false };
  if (!position) return elsewhere;
  const ratio = at.ratio && at.ratio > 0 ? at.ratio : 1;
  const element = at.elementFromPoint(position.x / ratio, position.y / ratio);
  if (!element) return elsewhere;
  if (element.closest("[data-exploration-panel]")) return { target: null, panel: null, notebook: true };
  const panel = element.closest("[data-context-panel]");
  const context = panel?.getAttribute("data-context-panel");
  if (!panel || !context) return elsewhere;
  return { target: context, panel: panel.getAttribute("data-panel-view"), notebook: false };
}

export interface FileDropDeps {
  listen(cb: (event: DragDropEvent) => void): () => void;
  locate(position: { x: number; y: number } | undefined): DropPlace;
  attach(contextId: string, paths: string[]): Promise<void>;
  toast: Toaster;
}

const pageDeps: FileDropDeps = {
  listen: listenDragDrop,
  locate: (position) =>
    findDropTarget(position, {
      elementFromPoint: (x, y) => document.elementFromPoint(x, y),
      ratio: window.devicePixelRatio,
      active: uiStore.getState().contextId,
    }),
  attach: attachFiles,
  toast: pageToast,
};

function setTarget(next: DropTargetState): void {
  const now = dropTargetStore.getState();
  if (now.target !== next.target || now.panel !== next.panel) dropTargetStore.setState({ target: next.target, panel: next.panel });
}

/** Follows the window's file drags; the returned function stops following. */
export function installFileDropTarget(deps: FileDropDeps = pageDeps): () => void {
  const onEvent = (event: DragDropEvent) => {
    if (event.type === "leave") return setTarget(kNoTarget);
    const place = deps.locate(event.position);
    if (event.type !== "drop") return setTarget(place);
    setTarget(kNoTarget);
    if (place.target !== null) void deps.attach(place.target, event.paths);
    else if (place.notebook) deps.toast.info(kNotebookDropText);
  };
  let stop: () => void;
  try {
    stop = deps.listen(onEvent);
  } catch {
    return () => {}; // no shell: nothing is ever dropped
  }
  return () => {
    stop();
    setTarget(kNoTarget);
  };
}
