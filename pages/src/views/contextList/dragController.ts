// Dragging contexts and folders with the pointer: one drag at a time per page. A press only
// becomes a drag once the pointer has moved 6 pixels; touch never drags, so lists still scroll.
import type { PointerEvent as ReactPointerEvent, DragEvent as ReactDragEvent } from "react";
import { dragStore, type DragStore } from "../../frame/controls/dragStore";
import { swallowNextClick } from "../../frame/controls/swallowClick";
import type { DragSubject, DropTarget } from "../../frame/controls/dragTypes";
import { moveToFolder } from "../../frame/app/actions";
import { uiStore, type UiStore } from "../../frame/ui/uiStore";
import { dockDropTarget, dropContextOnDock } from "../../frame/workspace/workspaceController";
import { kContextDroppedEvent } from "../../frame/ui/pageEvents";
import { edgeScrollStep, hitDropTarget, kDragThresholdPx, sameDropTarget } from "../../frame/controls/dragGeometry";

const kThresholdSquared = kDragThresholdPx * kDragThresholdPx;
const kOpenFolderMs = 500;

export interface DragControllerDeps {
  drag: DragStore;
  ui: UiStore;
  moveToFolder(subject: DragSubject, target: string | null): Promise<unknown>;
  dockDropTarget: typeof dockDropTarget;
  dropContextOnDock: typeof dropContextOnDock;
}

interface Press {
  subject: DragSubject;
  pointerId: number;
  element: Element;
  startX: number;
  startY: number;
  x: number;
  y: number;
  dragging: boolean;
  cancelled: boolean;
  over: DropTarget | null;
  openTimer: ReturnType<typeof setTimeout> | undefined;
  frame: number | undefined;
  savedUserSelect: string;
  savedCursor: string;
  removeListeners: () => void;
}

export function createDragController(deps: DragControllerDeps) {
  let press: Press | null = null;

  const hit = (x: number, y: number, subject: DragSubject) =>
    hitDropTarget(x, y, subject, {
      elementsAt: (px, py) => document.elementsFromPoint(px, py),
      dockAt: deps.dockDropTarget,
    });

  function updateTarget(p: Press): void {
    const target = hit(p.x, p.y, p.subject);
    if (sameDropTarget(target, p.over)) return;
    p.over = target;
    deps.drag.setState({ over: target });
    clearTimeout(p.openTimer);
    p.openTimer = undefined;
    if (target?.kind !== "folder") return;
    p.openTimer = setTimeout(() => {
      if (press === p && p.dragging && sameDropTarget(p.over, target)) deps.ui.getState().openFolder([target.id]);
    }, kOpenFolderMs);
  }

  function tick(p: Press): void {
    p.frame = undefined;
    if (press !== p || !p.dragging) return;
    const area = document.querySelector<HTMLElement>("[data-drag-scroll]");
    if (area) {
      const step = edgeScrollStep(p.x, p.y, area.getBoundingClientRect());
      if (step !== 0) area.scrollTop += step;
    }
    updateTarget(p);
    p.frame = requestAnimationFrame(() => tick(p));
  }

  function startDragging(p: Press): void {
    p.dragging = true;
    try {
      p.element.setPointerCapture(p.pointerId);
    } catch {
      // The element may have gone; the window listeners still see the pointer.
    }
    const body = document.body.style;
    p.savedUserSelect = body.userSelect;
    p.savedCursor = body.cursor;
    body.userSelect = "none";
    body.cursor = "grabbing";
    window.getSelection()?.removeAllRanges();
    deps.drag.setState({ subject: p.subject, x: p.x, y: p.y, over: null });
    p.frame = requestAnimationFrame(() => tick(p));
  }

  /** Ends the dragging itself; the press stays until the button is released. */
  function stopDragging(p: Press): void {
    if (!p.dragging) return;
    p.dragging = false;
    const body = document.body.style;
    body.userSelect = p.savedUserSelect;
    body.cursor = p.savedCursor;
    try {
      if (p.element.hasPointerCapture(p.pointerId)) p.element.releasePointerCapture(p.pointerId);
    } catch {
      // Already released.
    }
    clearTimeout(p.openTimer);
    p.openTimer = undefined;
    if (p.frame !== undefined) cancelAnimationFrame(p.frame);
    p.frame = undefined;
    p.over = null;
    deps.drag.setState({ subject: null, over: null });
  }

  function cleanUp(): void {
    const p = press;
    if (!p) return;
    press = null;
    stopDragging(p);
    p.removeListeners();
  }

  function drop(subject: DragSubject, target: DropTarget | null): void {
    if (!target) return;
    if (target.kind === "dock") {
      if (subject.kind !== "context") return;
      deps.dropContextOnDock(subject.id, { groupId: target.groupId, zone: target.zone });
      window.dispatchEvent(new CustomEvent(kContextDroppedEvent));
      return;
    }
    // The move itself judges the drop first and sends nothing it refuses.
    void deps.moveToFolder(subject, target.kind === "top" ? null : target.id);
  }

  function begin(subject: DragSubject, event: PointerEvent, element: Element): void {
    if (event.button !== 0 || !event.isPrimary || (event.pointerType !== "mouse" && event.pointerType !== "pen")) return;
    cleanUp();
    const mine = (e: PointerEvent) => press === p && e.pointerId === p.pointerId;
    const onMove = (e: PointerEvent) => {
      if (!mine(e) || p.cancelled) return;
      if ((e.buttons & 1) === 0) {
        cleanUp();
        return;
      }
      p.x = e.clientX;
      p.y = e.clientY;
      if (!p.dragging) {
        const dx = p.x - p.startX;
        const dy = p.y - p.startY;
        if (dx * dx + dy * dy >= kThresholdSquared) startDragging(p);
        return;
      }
      deps.drag.setState({ x: p.x, y: p.y });
      updateTarget(p);
    };
    const onUp = (e: PointerEvent) => {
      if (!mine(e)) return;
      if (!p.dragging) {
        const cancelled = p.cancelled;
        cleanUp();
        if (cancelled) swallowNextClick();
        return;
      }
      p.x = e.clientX;
      p.y = e.clientY;
      updateTarget(p);
      const { subject: dragged, over } = p;
      cleanUp();
      swallowNextClick();
      drop(dragged, over);
    };
    const onCancel = (e: PointerEvent) => {
      if (mine(e)) cleanUp();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || !p.dragging) return;
      e.preventDefault();
      e.stopPropagation();
      p.cancelled = true;
      stopDragging(p);
    };
    // Captured on the window, an element's blur arrives here too; only the window's own counts.
    const onBlur = (e: Event) => {
      if (e.target === window) cleanUp();
    };
    const whileDragging = (e: Event) => {
      if (p.dragging) e.preventDefault();
    };
    const listeners: [string, EventListener][] = [
      ["pointermove", onMove as EventListener],
      ["pointerup", onUp as EventListener],
      ["pointercancel", onCancel as EventListener],
      ["keydown", onKey as EventListener],
      ["blur", onBlur],
      ["dragstart", whileDragging],
      ["selectstart", whileDragging],
      ["contextmenu", whileDragging],
    ];
    const p: Press = {
      subject,
      pointerId: event.pointerId,
      element,
      startX: event.clientX,
      startY: event.clientY,
      x: event.clientX,
      y: event.clientY,
      dragging: false,
      cancelled: false,
      over: null,
      openTimer: undefined,
      frame: undefined,
      savedUserSelect: "",
      savedCursor: "",
      removeListeners: () => {
        for (const [type, listener] of listeners) window.removeEventListener(type, listener, true);
      },
    };
    for (const [type, listener] of listeners) window.addEventListener(type, listener, true);
    press = p;
  }

  /** The two handlers a drag source carries. */
  function dragHandlers(subject: DragSubject) {
    return {
      onPointerDown: (event: ReactPointerEvent<HTMLElement>) => begin(subject, event.nativeEvent, event.currentTarget),
      onDragStart: (event: ReactDragEvent<HTMLElement>) => event.preventDefault(),
    };
  }

  return { dragHandlers, cancel: cleanUp };
}

export const dragController = createDragController({
  drag: dragStore,
  ui: uiStore,
  moveToFolder,
  dockDropTarget,
  dropContextOnDock,
});

export const { dragHandlers } = dragController;
