// Reader mode of one panel's stream: the focused thought, kept in the panel's reading mark,
// walked and changed from the keyboard. The focus is drawn by a class on the row itself, so
// a key press redraws no row.
import { useEffect, useLayoutEffect, useMemo, useRef, type RefObject } from "react";
import { onChanges } from "../../frame/app/pageSync";
import { CommandClient } from "../../frame/commands/commandClient";
import type { StreamActions } from "../../frame/sessions/streamSessions";
import { type ShortcutId, registerShortcutHandler } from "../settings";
import { openBranches } from "../../frame/stream/openBranches";
import type { ThreadTree } from "../../frame/stream/threadTree";
import type { Entry } from "../../frame/stream/types";
import { editDrafts } from "../../frame/stream/editDrafts";
import { asThought } from "../../frame/stream/thoughtTypes";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { useWorkspaceStore } from "../../frame/workspace/workspaceStore";
import { requestAdd } from "./addRequests";
import { deleteThoughtNow, undoLastDeletion } from "./deleteActions";
import { planDeletion } from "./deletePlan";
import { clearReadingMark, readingMark, readingMarks, setReadingMark } from "../../frame/workspace/readingMarks";
import { buildReadingOrder, resolveFocus, rootCursor, type OrderItem, type ReadingOrder } from "./readingOrder";
import { comfortablyVisible, kTopMargin, scrollToShow } from "./scrollMargins";
import { createTypeQueue, shapeStands, type ExpectedShapes } from "./typeQueue";
import { planTypeStep, type TypeOp } from "./typeSteps";


export const kFocusClass = "mor-reader-focus";
export const kClearFilterToAdd = "Clear the filter to add a thought below.";
const kSettleMs = 1500;
const kEditorFrames = 5;

function runTypeOp(id: string, op: TypeOp): Promise<boolean> {
  const call = () => {
    switch (op.op) {
      case "kind":
        return CommandClient.entry.update(id, { kind: op.kind });
      case "state":
        return CommandClient.entry.setState(id, op.state);
      case "progress":
        return CommandClient.entry.setInProgress(id, op.inProgress);
      case "considered":
        return CommandClient.entry.setConsidered(id, op.considered);
    }
  };
  return runGuarded(call).then((done) => done !== undefined);
}

/** One queue for the page: presses on any panel run in the order they were made. */
export const typeQueue = createTypeQueue(runTypeOp);

/** The window's thoughts with the shapes that type changes not yet shown expect. */
export function withExpectedShapes(entries: Entry[], state: ExpectedShapes): Entry[] {
  if (Object.keys(state.shapes).length === 0) return entries;
  return entries.map((e) => {
    const shape = shapeStands(state, e.id, e.rev);
    return shape ? { ...e, ...shape } : e;
  });
}

export function useReaderOn(panelId: string): boolean {
  return useWorkspaceStore((s) => s.ws.instances[panelId]?.state.reader === true);
}

export interface ReaderControllerProps {
  panelId: string;
  contextId: string;
  box: RefObject<HTMLDivElement | null>;
  tree: ThreadTree;
  entries: Entry[];
  win: { older: boolean; newer: boolean };
  actions: StreamActions;
  /** A view filter is in force: a focus that had to move is not written back. */
  filtered: boolean;
  branchesVersion: number;
}

/** The element that shows a thought's own line: the answer row, or the first line of a thought row. */
function lineOf(row: Element): HTMLElement {
  return (row.hasAttribute("data-answer") ? row : (row.firstElementChild ?? row)) as HTMLElement;
}

export function useReaderController(p: ReaderControllerProps): void {
  const on = useReaderOn(p.panelId);
  const order = useMemo(
    () => (on ? buildReadingOrder(p.tree, openBranches.isOpen) : null),
    // The open branches are read through `branchesVersion`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [on, p.tree, p.branchesVersion],
  );
  const props = useRef(p);
  props.current = p;
  const st = useRef({
    order: null as ReadingOrder | null,
    earlier: null as ReadingOrder | null,
    focus: null as string | null,
    focusedEl: null as HTMLElement | null,
    deleted: new Set<string>(),
    anyDeleted: false,
    placed: false,
    pendingScroll: null as string | null,
    timer: undefined as ReturnType<typeof setTimeout> | undefined,
  });

  const rowOf = (id: string): Element | null =>
    props.current.box.current?.querySelector(`[data-entry="${CSS.escape(id)}"]`) ?? null;

  const drawFocus = (id: string | null) => {
    const s = st.current;
    s.focus = id;
    const row = id === null ? null : rowOf(id);
    const el = row instanceof HTMLElement ? row : null;
    if (s.focusedEl && s.focusedEl !== el) {
      s.focusedEl.classList.remove(kFocusClass);
      s.focusedEl.removeAttribute("aria-current");
    }
    if (el && !el.classList.contains(kFocusClass)) {
      el.classList.add(kFocusClass);
      el.setAttribute("aria-current", "true");
    }
    s.focusedEl = el;
  };

  /** Brings the focused row into view; false when it is not drawn. */
  const scrollToFocus = (id: string, onlyIfNeeded: boolean): boolean => {
    const box = props.current.box.current;
    const row = rowOf(id);
    if (!box || !row) return false;
    const line = lineOf(row).getBoundingClientRect();
    const frame = box.getBoundingClientRect();
    if (onlyIfNeeded && comfortablyVisible(line, frame)) return true;
    const by = scrollToShow(line, frame);
    if (by !== 0) box.scrollTop += by;
    return true;
  };

  /** Resolves the mark against the order and draws the focus. */
  const refresh = () => {
    const s = st.current;
    const { panelId, contextId, filtered } = props.current;
    if (!s.order) {
      drawFocus(null);
      return;
    }
    const mark = readingMark(panelId, contextId);
    const r = resolveFocus({
      markId: mark?.id ?? null,
      order: s.order,
      deleted: (id) => s.anyDeleted || s.deleted.has(id),
      earlier: s.earlier,
    });
    if (r.how === "found") {
      s.earlier = s.order;
      drawFocus(r.id);
      const cursor = rootCursor(s.order, r.id);
      if (mark && cursor !== null && mark.cursor !== cursor) setReadingMark(panelId, contextId, { id: r.id, cursor });
      return;
    }
    if (r.how === "none") {
      drawFocus(null);
      return;
    }
    drawFocus(r.id);
    if (filtered) return;
    if (r.id === null) clearReadingMark(panelId, contextId);
    else setReadingMark(panelId, contextId, { id: r.id, cursor: rootCursor(s.order, r.id) });
  };

  const focusOn = (id: string) => {
    const s = st.current;
    if (!s.order) return;
    const { panelId, contextId } = props.current;
    setReadingMark(panelId, contextId, { id, cursor: rootCursor(s.order, id) });
    refresh();
    if (!scrollToFocus(id, true)) s.pendingScroll = id;
  };

  const firstVisible = (): string | null => {
    const s = st.current;
    const box = props.current.box.current;
    if (!s.order || s.order.items.length === 0) return null;
    if (box) {
      const top = box.getBoundingClientRect().top + kTopMargin;
      for (const row of box.querySelectorAll("[data-entry]")) {
        const id = row.getAttribute("data-entry")!;
        if (s.order.index.has(id) && lineOf(row).getBoundingClientRect().bottom > top) return id;
      }
    }
    return s.order.items[0].entry.id;
  };

  const focusFirstVisible = () => {
    const id = firstVisible();
    if (id !== null) focusOn(id);
  };

  /** Once per switch-on and context: where the focus starts. */
  const place = () => {
    const s = st.current;
    const { panelId, contextId, actions } = props.current;
    const mark = readingMark(panelId, contextId);
    if (!mark) return focusFirstVisible();
    if (s.focus !== null) {
      scrollToFocus(s.focus, true);
      return;
    }
    const retry = () => {
      if (st.current.focus === null && st.current.order) focusFirstVisible();
    };
    if (mark.cursor) {
      const loading = actions.jumpAround(mark.cursor);
      void Promise.resolve(loading).then(() => requestAnimationFrame(retry));
    } else s.timer = setTimeout(retry, kSettleMs);
  };

  st.current.order = order;
  // After every drawing: the focus again on its row (rows may be new), and the first placing.
  useLayoutEffect(() => {
    const s = st.current;
    refresh();
    if (!order) {
      s.placed = false;
      return;
    }
    if (s.pendingScroll !== null && scrollToFocus(s.pendingScroll, true)) s.pendingScroll = null;
    if (!s.placed && order.items.length > 0) {
      s.placed = true;
      place();
    }
  });

  // A mark changed from elsewhere (deletion, undo, an added thought) is drawn at once.
  useEffect(() => {
    if (!on) return;
    let last = readingMark(p.panelId, p.contextId);
    return readingMarks.subscribe(() => {
      const now = readingMark(props.current.panelId, props.current.contextId);
      if (now === last) return;
      last = now;
      refresh();
      if (now && st.current.focus === now.id && !scrollToFocus(now.id, true)) st.current.pendingScroll = now.id;
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [on, p.panelId, p.contextId]);

  // Thoughts deleted while the view is open: where a focus on them goes next.
  useEffect(
    () =>
      onChanges((events) => {
        let seen = false;
        for (const e of events) {
          if (e.entity !== "entry" || e.op !== "deleted") continue;
          seen = true;
          if (e.id === null) st.current.anyDeleted = true;
          else st.current.deleted.add(e.id);
        }
        // The window may already have been redrawn without the thought.
        if (seen) refresh();
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- subscribed once for the view's life: what `refresh` reads is kept in refs.
    [],
  );

  useEffect(
    () => () => {
      const s = st.current;
      if (s.timer !== undefined) clearTimeout(s.timer);
      drawFocus(null);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  // A press on a row focuses its thought.
  useEffect(() => {
    const box = p.box.current;
    if (!on || !box) return;
    const onDown = (e: PointerEvent) => {
      const row = (e.target as Element | null)?.closest?.("[data-entry]");
      const id = row?.getAttribute("data-entry");
      if (id && st.current.order?.index.has(id)) {
        const { panelId, contextId } = props.current;
        setReadingMark(panelId, contextId, { id, cursor: rootCursor(st.current.order, id) });
      }
    };
    box.addEventListener("pointerdown", onDown);
    return () => box.removeEventListener("pointerdown", onDown);
  }, [on, p.box]);

  useEffect(() => {
    if (!on) return;
    return registerShortcutHandler(p.panelId, (id) => runKey(id));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [on, p.panelId]);

  function focusedItem(): OrderItem | null {
    const s = st.current;
    if (!s.order || s.focus === null) return null;
    const at = s.order.index.get(s.focus);
    return at === undefined ? null : s.order.items[at];
  }

  function move(step: 1 | -1): void {
    const s = st.current;
    const { win, actions } = props.current;
    if (!s.order || s.order.items.length === 0) return;
    const item = focusedItem();
    if (!item) return focusFirstVisible();
    const to = s.order.index.get(item.entry.id)! + step;
    if (to >= s.order.items.length) {
      if (win.newer) void actions.loadNewer();
      return;
    }
    if (to < 0) {
      if (win.older) void actions.loadOlder();
      return;
    }
    focusOn(s.order.items[to].entry.id);
  }

  function changeType(step: 1 | -1): void {
    const item = focusedItem();
    if (!item) return;
    const plan = planTypeStep(item.entry, item.answerOf !== null, step);
    if ("refused" in plan) toast.info(plan.refused);
    else if (plan.ops.length > 0) void typeQueue.push(item.entry.id, item.entry.rev, plan.ops, plan.shape);
  }

  function addBelow(): void {
    const item = focusedItem();
    const { panelId, tree } = props.current;
    if (!item || item.entry.moved_to !== null) return;
    if (item.answerOf !== null) requestAdd(panelId, item.answerOf, "answer");
    else if (item.entry.kind === "question") requestAdd(panelId, item.entry.id, "answer");
    else if (!tree.nested) toast.info(kClearFilterToAdd);
    else requestAdd(panelId, item.entry.id, "child");
  }

  function edit(): void {
    const item = focusedItem();
    if (!item) return;
    const e = asThought(item.entry);
    editDrafts.start(e);
    // The editor exists once the row has drawn it.
    let frames = 0;
    const caretToEnd = () => {
      const row = rowOf(e.id);
      const area = row ? lineOf(row).querySelector("textarea") : null;
      if (area) {
        area.focus();
        area.setSelectionRange(area.value.length, area.value.length);
      } else if (++frames < kEditorFrames) requestAnimationFrame(caretToEnd);
    };
    requestAnimationFrame(caretToEnd);
  }

  function toggleBranch(): void {
    const s = st.current;
    const item = focusedItem();
    if (!item || !s.order) return;
    if (item.canFold) {
      openBranches.setFromOutside(item.entry.id, !item.open);
      return;
    }
    if (item.answerOf !== null || item.parent === null) return;
    const parentAt = s.order.index.get(item.parent);
    const parent = parentAt === undefined ? null : s.order.items[parentAt];
    if (!parent || !parent.canFold || !parent.open) return;
    focusOn(parent.entry.id);
    openBranches.setFromOutside(parent.entry.id, false);
  }

  function remove(): void {
    const s = st.current;
    const item = focusedItem();
    const { panelId, contextId, entries, tree } = props.current;
    if (!item || !s.order) return;
    const plan = planDeletion(entries, tree, s.order, item.entry.id);
    if (plan.below === 0 && plan.answersKept === 0) {
      void deleteThoughtNow({ panel: panelId, contextId, id: item.entry.id, next: plan.next });
      return;
    }
    uiStore.getState().openDialog({
      type: "delete-thought",
      panel: panelId,
      contextId,
      entryId: item.entry.id,
      next: plan.next,
      label: asThought(item.entry).body ?? "",
      below: plan.below,
      answersKept: plan.answersKept,
    });
  }

  function runKey(id: ShortcutId): boolean {
    switch (id) {
      case "prevThought":
        move(-1);
        return true;
      case "nextThought":
        move(1);
        return true;
      case "prevType":
        changeType(-1);
        return true;
      case "nextType":
        changeType(1);
        return true;
      case "addBelow":
        addBelow();
        return true;
      case "editThought":
        if (!focusedItem()) return false;
        edit();
        return true;
      case "toggleBranch":
        if (!focusedItem()) return false;
        toggleBranch();
        return true;
      case "deleteThought":
        remove();
        return true;
      case "undoDelete":
        void undoLastDeletion(props.current.panelId, props.current.contextId);
        return true;
      default:
        return false;
    }
  }
}
