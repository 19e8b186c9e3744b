// Dragging Inbox tasks by their grip: after the threshold the drop is worked out again on every
// frame from what lies under the pointer, and a drop held inside a collapsed task opens it.
import { createStore } from "zustand/vanilla";
import { edgeScrollStep, kDragThresholdPx } from "../../frame/controls/dragGeometry";
import { swallowNextClick } from "../../frame/controls/swallowClick";
import { dropAtEnd, dropOnRow, placeInRow, sameDrop, type CaptureMove, type Drop, type SectionRoots } from "./taskMoves";
import { topSelected, type TaskSection, type TaskTree } from "./taskModel";

export const kExpandHoldMs = 500;
const kThresholdSquared = kDragThresholdPx * kDragThresholdPx;

export interface TaskDragState {
  ids: string[] | null;
  drop: Drop | null;
  x: number;
  y: number;
}

export const kIdleTaskDrag: TaskDragState = { ids: null, drop: null, x: 0, y: 0 };

export interface TaskDragDeps {
  tree(): TaskTree;
  roots(): SectionRoots;
  isExpanded(id: string): boolean;
  expand(id: string): void;
  send(move: CaptureMove): void;
  /** The scrolling list, for the edge auto-scroll. */
  area(): HTMLElement | null;
  elementsAt?(x: number, y: number): Element[];
}

/** The drop at a point, from the elements under it, topmost first. */
export function dropAt(x: number, y: number, ids: readonly string[], deps: TaskDragDeps): Drop | null {
  const elements = deps.elementsAt ? deps.elementsAt(x, y) : document.elementsFromPoint(x, y);
  for (const element of elements) {
    const row = element.closest<HTMLElement>("[data-task-row]");
    if (row) {
      const tree = deps.tree();
      const box = row.getBoundingClientRect();
      return dropOnRow(tree, topSelected(tree, ids), row.dataset.taskRow ?? "", placeInRow(y, box.top, box.height), deps.isExpanded);
    }
    const end = element.closest<HTMLElement>("[data-task-end]");
    if (end) return dropAtEnd(topSelected(deps.tree(), ids), end.dataset.taskEnd as TaskSection, deps.roots());
  }
  return null;
}

export function createTaskDrag(deps: TaskDragDeps) {
  const store = createStore<TaskDragState>(() => ({ ...kIdleTaskDrag }));
  let end: (() => void) | null = null;

  const cancel = () => end?.();

  function begin(ids: string[], event: PointerEvent): void {
    if (event.button !== 0 || !event.isPrimary) return;
    cancel();
    const startX = event.clientX;
    const startY = event.clientY;
    let x = startX;
    let y = startY;
    let dragging = false;
    let drop: Drop | null = null;
    let frame: number | undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const body = document.body.style;
    const saved = { userSelect: body.userSelect, cursor: body.cursor };

    const setDrop = (next: Drop | null) => {
      if (sameDrop(next, drop)) return;
      drop = next;
      store.setState({ drop });
      clearTimeout(timer);
      timer = undefined;
      if (next?.mark.place !== "inside" || !next.move.target_id) return;
      const target = next.mark.id;
      timer = setTimeout(() => {
        if (dragging && drop === next) deps.expand(target);
      }, kExpandHoldMs);
    };
    const tick = () => {
      frame = undefined;
      if (!dragging) return;
      const area = deps.area();
      if (area) {
        const step = edgeScrollStep(x, y, area.getBoundingClientRect());
        if (step !== 0) area.scrollTop += step;
      }
      setDrop(dropAt(x, y, ids, deps));
      frame = requestAnimationFrame(tick);
    };
    const finish = () => {
      for (const [type, listener] of listeners) window.removeEventListener(type, listener, true);
      clearTimeout(timer);
      if (frame !== undefined) cancelAnimationFrame(frame);
      if (dragging) {
        body.userSelect = saved.userSelect;
        body.cursor = saved.cursor;
      }
      dragging = false;
      end = null;
      store.setState({ ...kIdleTaskDrag });
    };
    const mine = (e: PointerEvent) => e.pointerId === event.pointerId;
    const onMove = (e: PointerEvent) => {
      if (!mine(e)) return;
      if ((e.buttons & 1) === 0) return finish();
      x = e.clientX;
      y = e.clientY;
      if (!dragging) {
        const dx = x - startX;
        const dy = y - startY;
        if (dx * dx + dy * dy < kThresholdSquared) return;
        dragging = true;
        body.userSelect = "none";
        body.cursor = "grabbing";
        window.getSelection()?.removeAllRanges();
        frame = requestAnimationFrame(tick);
      }
      store.setState({ ids, x, y });
    };
    const onUp = (e: PointerEvent) => {
      if (!mine(e)) return;
      const was = dragging;
      const at = was ? dropAt(e.clientX, e.clientY, ids, deps) : null;
      finish();
      if (!was) return;
      swallowNextClick();
      if (at) deps.send(at.move);
    };
    const onCancel = (e: PointerEvent) => {
      if (mine(e)) finish();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || !dragging) return;
      e.preventDefault();
      e.stopPropagation();
      finish();
    };
    const onBlur = (e: Event) => {
      if (e.target === window) finish();
    };
    const whileDragging = (e: Event) => {
      if (dragging) e.preventDefault();
    };
    const listeners: [string, EventListener][] = [
      ["pointermove", onMove as EventListener],
      ["pointerup", onUp as EventListener],
      ["pointercancel", onCancel as EventListener],
      ["keydown", onKey as EventListener],
      ["blur", onBlur],
      ["dragstart", whileDragging],
      ["selectstart", whileDragging],
    ];
    for (const [type, listener] of listeners) window.addEventListener(type, listener, true);
    end = finish;
  }

  return { store, begin, cancel };
}

export type TaskDrag = ReturnType<typeof createTaskDrag>;
