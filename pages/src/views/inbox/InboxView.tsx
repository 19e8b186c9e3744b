// The Inbox: what was captured without a context, as a tree of tasks worked by keyboard and pointer.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { useStore } from "zustand";
import { isTypingField } from "../../frame/app/typingField";
import { Button } from "../../frame/controls";
import { ArchiveBoxIcon } from "../../frame/shared/lineIcons";
import { setView, switchContext } from "../../frame/app/actions";
import { classNames } from "../../frame/shared/classNames";
import { plural } from "../../frame/shared/format";
import { keyLabel } from "../../frame/ui/platform";
import { uiStore } from "../../frame/ui/uiStore";
import { WindowedList, type WindowedListHandle } from "../../frame/lists/WindowedList";
import { collapsedTasks } from "./collapsedTasks";
import { AddInput, AddSubtaskRow } from "./InboxAddRows";
import { InProgressChips, KeyHints, SelectionBar } from "./InboxChrome";
import { useInboxList, useSteadyItems } from "./inboxList";
import { inboxAction } from "./inboxKeys";
import { inboxListItems, taskItemIndex, type InboxListItem } from "./inboxListItems";
import * as act from "./inboxActions";
import { inboxUi, setSelection } from "./inboxUi";
import { useKeepStill } from "./keepStill";
import { taskDrafts } from "./taskDrafts";
import { createTaskDrag } from "./taskDrag";
import { keyboardMove, kEndMark, type KeyboardMove } from "./taskMoves";
import {
  ancestors,
  buildTaskTree,
  inboxRows,
  nextStep,
  selectedWithSubtasks,
  subtaskProgress,
  taskStep,
  topSelected,
  updateSelection,
  type TaskNode,
  type TaskSection,
  type TaskView,
} from "./taskModel";
import { keepFocus, moveSelectionAway, reconcileSelection, selectAll, stepSelection } from "./taskSelection";
import { TaskRow, type RowHandlers, type RowMenuAction } from "./TaskRow";

// First guesses at the list's heights; each drawn row is measured.
const kItemHeight: Record<InboxListItem["kind"], number> = { empty: 80, chips: 0, head: 28, task: 52, add: 40, end: 16 };
const kTaskGroups = {
  tasks: { role: "tree", "aria-label": "Tasks", "aria-multiselectable": true },
  done: { role: "tree", "aria-label": "Done tasks", "aria-multiselectable": true },
} as const;
const kNoItems: InboxListItem[] = [];
const kEmptyItems: InboxListItem[] = [{ kind: "empty", key: "empty" }];
const groupOfItem = (item: InboxListItem) => (item.kind === "task" || item.kind === "add" ? item.section : undefined);

export function InboxView() {
  return <InboxTasks items={useInboxList()} />;
}

function progressProps(node: TaskNode) {
  if (node.children.length === 0) return { subtasks: 0, subtasksDone: 0, subtasksInProgress: 0 };
  const p = subtaskProgress(node);
  return { subtasks: p.total, subtasksDone: p.done, subtasksInProgress: p.inProgress };
}

/** The view drawn from a list: null before the first answer. */
export function InboxTasks({ items: listed }: { items: TaskView[] | null }) {
  const items = useSteadyItems(listed);
  const collapsed = useStore(collapsedTasks.store, (s) => s.ids);
  const tree = useMemo(() => buildTaskTree(items ?? []), [items]);
  const layout = useMemo(() => inboxRows(tree, collapsed), [tree, collapsed]);
  const rowIds = useMemo(() => layout.rows.map((r) => r.id), [layout]);
  const selection = useStore(inboxUi, (s) => s.selection);
  const adding = useStore(inboxUi, (s) => s.adding);
  const drafts = useStore(taskDrafts.store, (s) => s.drafts);
  const area = useRef<HTMLDivElement>(null);
  const drag = useMemo(
    () =>
      createTaskDrag({
        tree: () => live.current.tree,
        roots: () => live.current.layout.roots,
        isExpanded: (id) => !collapsedTasks.store.getState().ids.has(id),
        expand: (id) => collapsedTasks.expand([id]),
        send: (move) => {
          focusList();
          void act.sendMove(move);
        },
        area: () => area.current,
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- built once: it reads the tree through refs, and focusList (declared below) never changes.
    [],
  );
  const dragState = useStore(drag.store);
  useEffect(() => drag.cancel, [drag]);

  const addingId = adding && tree.byId.has(adding) ? adding : null;
  const listItems = useMemo(() => inboxListItems(layout, addingId), [layout, addingId]);
  const listHandle = useRef<WindowedListHandle>(null);

  const live = useRef({ tree, layout, rowIds, selection, listItems });
  live.current = { tree, layout, rowIds, selection, listItems };

  // The selection follows every reload and every collapse.
  useLayoutEffect(() => {
    setSelection((now) => reconcileSelection(now, rowIds, tree));
  }, [rowIds, tree]);

  useKeepStill(area, layout);

  const focusList = useCallback(() => area.current?.focus({ preventScroll: true }), []);

  // The focus row is kept in view when the selection changes, or when the focus task was moved.
  const placeOfFocus = useRef<string>("");
  const focusNode = selection.focus ? tree.byId.get(selection.focus) : undefined;
  const focusPlace = focusNode ? `${focusNode.parent?.id ?? ""}:${(focusNode.parent?.children ?? tree.roots).indexOf(focusNode)}` : "";
  // A row scrolled out of the window is not drawn: the list scrolls to its place instead.
  const showTaskRow = useCallback((id: string) => {
    const row = area.current?.querySelector(`[data-task-row="${CSS.escape(id)}"]`);
    if (row) row.scrollIntoView?.({ block: "nearest" });
    else listHandle.current?.showIndex(taskItemIndex(live.current.listItems, id));
  }, []);
  useEffect(() => {
    if (selection.focus) showTaskRow(selection.focus);
  }, [selection, showTaskRow]);
  useEffect(() => {
    const was = placeOfFocus.current;
    placeOfFocus.current = focusPlace;
    if (!was || was === focusPlace || !selection.focus) return;
    showTaskRow(selection.focus);
  }, [focusPlace, selection.focus, showTaskRow]);

  const nodesOf = (ids: readonly string[]) => ids.map((id) => live.current.tree.byId.get(id)).filter((n): n is TaskNode => !!n);

  const archive = (ids: string[]) => {
    if (ids.length === 0) return;
    const { tree: t, rowIds: rows } = live.current;
    const going = new Set(selectedWithSubtasks(t, ids).map((n) => n.id));
    setSelection((now) => moveSelectionAway(now, rows, going));
    focusList();
    void act.archiveTasks(ids);
  };

  const remove = (ids: string[]) => {
    if (ids.length === 0) return;
    const { tree: t, rowIds: rows } = live.current;
    const count = act.deleteCount(t, ids);
    if (count > 1) {
      uiStore.getState().openDialog({ type: "delete-tasks", ids, count });
      return;
    }
    const going = new Set(selectedWithSubtasks(t, ids).map((n) => n.id));
    setSelection((now) => moveSelectionAway(now, rows, going));
    focusList();
    void act.deleteOneTask(ids[0]);
  };

  const edit = (id: string) => {
    const node = live.current.tree.byId.get(id);
    if (!node || !node.view.capture.text) return;
    setSelection({ ids: [id], focus: id, anchor: id });
    taskDrafts.start(id, node.view.capture.text);
  };

  const addSubtask = (id: string) => {
    collapsedTasks.expand([id]);
    setSelection({ ids: [id], focus: id, anchor: id });
    inboxUi.setState({ adding: id });
  };

  const moveByKey = (kind: KeyboardMove) => {
    const { tree: t, layout: l, selection: s } = live.current;
    const move = keyboardMove(t, s.ids, kind, l.roots);
    if (!move) return;
    focusList();
    void act.sendMove(move);
  };

  const showTask = (node: TaskNode) => {
    collapsedTasks.expand(ancestors(node).map((a) => a.id));
    setSelection({ ids: [node.id], focus: node.id, anchor: node.id });
    focusList();
  };

  const menu = (id: string, action: RowMenuAction) => {
    const node = live.current.tree.byId.get(id);
    if (!node) return;
    switch (action) {
      case "edit":
        return edit(id);
      case "wording":
        return void act.useWording(id, !node.view.capture.use_original);
      case "move-under":
        return uiStore.getState().openDialog({ type: "move-tasks", ids: [id] });
      case "move-out":
        return node.parent && void act.sendMove({ ids: [id], place: "after", target_id: node.parent.id });
      case "file":
        return act.fileTask(node);
      case "new-context":
        return void act.startContextFrom(node);
      case "archive":
        return archive([id]);
      case "delete":
        return remove([id]);
    }
  };

  const handlers = useMemo<RowHandlers>(
    () => ({
      click: (id, event) => {
        const toggle = (event.ctrlKey || event.metaKey) && !event.shiftKey;
        const range = event.shiftKey;
        setSelection((now) => updateSelection(now, live.current.rowIds, id, { toggle, range }));
        if (toggle || range) focusList();
      },
      grip: (id, event) => {
        const { selection: s } = live.current;
        const ids = s.ids.includes(id) ? s.ids : [id];
        if (!s.ids.includes(id)) setSelection({ ids: [id], focus: id, anchor: id });
        focusList();
        event.preventDefault();
        drag.begin(ids, event.nativeEvent);
      },
      toggle: (id) => collapsedTasks.toggle(id),
      step: (id) => {
        const node = live.current.tree.byId.get(id);
        if (node) void act.setStep([id], nextStep(taskStep(node.view)));
      },
      star: (id) => void act.toggleStars(nodesOf([id])),
      edit,
      addSubtask,
      menu,
      transcript: act.setTranscript,
      openContext: (contextId) => void switchContext(contextId),
      focusList,
      // An editor the chosen item opened keeps the keyboard; otherwise the list takes it back.
      menuClosed: () => {
        if (!isTypingField(document.activeElement)) focusList();
      },
    }),
    // The handlers read the view through `live`, so they never change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (isTypingField(target)) return;
    const action = inboxAction(event);
    if (!action) return;
    const onControl = target.closest("button, a") !== null && target !== event.currentTarget;
    if (onControl && (event.key === " " || event.key === "Enter")) return;
    if (action === "step" && event.repeat) {
      event.preventDefault();
      return;
    }
    const { tree: t, rowIds: rows, selection: s } = live.current;
    const focus = s.focus ? t.byId.get(s.focus) : undefined;
    const one = s.ids.length === 1 && focus ? focus : undefined;
    if (action === "escape") {
      const next = keepFocus(s);
      if (next !== s) {
        event.preventDefault();
        setSelection(next);
      }
      return;
    }
    event.preventDefault();
    switch (action) {
      case "move-up":
      case "move-down":
      case "move-in":
      case "move-out":
        return moveByKey(action);
      case "select-all":
        return setSelection(selectAll(s, rows));
      case "next":
      case "previous":
      case "extend-next":
      case "extend-previous":
        return setSelection(stepSelection(s, rows, action.endsWith("next") ? 1 : -1, action.startsWith("extend")));
      case "right":
        if (!focus || focus.children.length === 0) return;
        if (collapsedTasks.store.getState().ids.has(focus.id)) return collapsedTasks.expand([focus.id]);
        return setSelection({ ids: [focus.children[0].id], focus: focus.children[0].id, anchor: focus.children[0].id });
      case "left":
        if (!focus) return;
        if (focus.children.length > 0 && !collapsedTasks.store.getState().ids.has(focus.id)) return collapsedTasks.set([focus.id], true);
        if (focus.parent) setSelection({ ids: [focus.parent.id], focus: focus.parent.id, anchor: focus.parent.id });
        return;
      case "step":
        if (!focus) return;
        return void act.setStep(s.ids, nextStep(taskStep(focus.view)));
      case "star":
        return void act.toggleStars(nodesOf(s.ids));
      case "file":
        return one && act.fileTask(one);
      case "new-context":
        return one && void act.startContextFrom(one);
      case "archive":
        return archive(s.ids);
      case "delete":
        return remove(s.ids);
      case "edit":
        return one && edit(one.id);
      case "add-subtask":
        return one && addSubtask(one.id);
    }
  };

  // The list takes the keyboard back when a dialog closes.
  const dialogOpen = useStore(uiStore, (s) => s.dialog !== null);
  const hadDialog = useRef(false);
  useEffect(() => {
    if (hadDialog.current && !dialogOpen) focusList();
    hadDialog.current = dialogOpen;
  }, [dialogOpen, focusList]);

  const selected = useMemo(() => new Set(selection.ids), [selection.ids]);
  const draggedIds = useMemo(() => {
    if (!dragState.ids) return null;
    return new Set(selectedWithSubtasks(tree, dragState.ids).map((n) => n.id));
  }, [dragState.ids, tree]);
  const markOf = (id: string) => (dragState.drop && dragState.drop.mark.id === id ? dragState.drop.mark.place : null);

  const closeAdding = () => {
    inboxUi.setState({ adding: null });
    focusList();
  };

  const renderTask = (row: InboxListItem & { kind: "task" }): ReactNode => (
    <TaskRow
      id={row.row.id}
      view={row.row.node.view}
      depth={row.row.depth}
      isSubtask={row.row.node.parent !== null}
      {...progressProps(row.row.node)}
      selected={selected.has(row.row.id)}
      focused={selection.focus === row.row.id}
      expanded={!collapsed.has(row.row.id)}
      editing={drafts[row.row.id] !== undefined}
      dragged={draggedIds?.has(row.row.id) ?? false}
      mark={markOf(row.row.id)}
      handlers={handlers}
    />
  );

  const renderHead = (section: TaskSection): ReactNode =>
    section === "tasks" ? (
      <section data-section="tasks">
        <h2 className="label flex items-center gap-2 px-1 pb-1">
          <span>Tasks</span>
          <span className="tabular-nums">{layout.roots.tasks.length}</span>
        </h2>
        {layout.roots.tasks.length === 0 && <p className="px-1 py-2 text-[12.5px] text-muted-foreground">Nothing left to do.</p>}
      </section>
    ) : (
      <section data-section="done" className="pt-4">
        <div className="flex items-center gap-2 px-1 pb-1">
          <h2 className="label flex items-center gap-2">
            <span>Done</span>
            <span className="tabular-nums">{layout.roots.done.length}</span>
          </h2>
          <span className="flex-1 text-[11.5px] text-muted-foreground">Kept here until you archive or delete them.</span>
          <Button size="sm" variant="ghost" onClick={() => archive(layout.roots.done.map((n) => n.id))}>
            Archive all done
          </Button>
        </div>
      </section>
    );

  const renderItem = (item: InboxListItem): ReactNode => {
    switch (item.kind) {
      case "empty":
        return (
          <div className="mt-10 text-center text-[13px] text-muted-foreground">
            <p className="font-medium text-foreground">Nothing waiting.</p>
            <p className="mt-1">
              Capture with <span className="font-mono">{keyLabel("Ctrl+Enter")}</span> in the capture bar to send something here instead of to your
              current context.
            </p>
          </div>
        );
      case "chips":
        return <InProgressChips tree={tree} onShow={showTask} />;
      case "head":
        return renderHead(item.section);
      case "task":
        return renderTask(item);
      case "add": {
        const parent = tree.byId.get(item.parentId);
        return parent ? <AddSubtaskRow parent={parent} depth={item.depth} onDone={closeAdding} /> : null;
      }
      case "end":
        return (
          <div data-task-end={item.section} className="relative h-4">
            {dragState.drop?.mark.id === kEndMark + item.section && <span className="absolute inset-x-1 top-1.5 h-0.5 bg-accent" />}
          </div>
        );
    }
  };

  // The rows that stay drawn when scrolled away: the focus task's, and the add row with its field.
  const keptItems = useMemo(() => {
    const focusAt = selection.focus ? taskItemIndex(listItems, selection.focus) : -1;
    const addAt = listItems.findIndex((item) => item.kind === "add");
    return [focusAt < 0 ? null : focusAt, addAt < 0 ? null : addAt];
  }, [listItems, selection.focus]);

  const several = selection.ids.length > 1;
  const empty = items !== null && items.length === 0;

  return (
    <div data-inbox-view="" className="flex h-full min-h-0 flex-col">
      <header className="shrink-0 px-8 pb-3 pt-10">
        <div className="mx-auto flex max-w-[820px] items-start gap-4">
          <div className="min-w-0 flex-1">
            <h1 className="text-[20px] font-semibold">Inbox</h1>
            <p className="mt-1 text-[13px] text-muted-foreground">
              What you captured without a context. Start, nest and reorder it, and file, archive or delete it whenever you like.
            </p>
          </div>
          <Button
            variant="outline"
            size="sm"
            title="Tasks you archived are in the Archive, under Inbox tasks"
            onClick={() => setView("archive")}
          >
            <ArchiveBoxIcon size={14} />
            Archived tasks
          </Button>
        </div>
        <div className="mx-auto mt-3 max-w-[820px]">
          <AddInput />
        </div>
      </header>
        <WindowedList
          items={items === null ? kNoItems : empty ? kEmptyItems : listItems}
          itemKey={(item) => item.key}
          estimateHeight={(item) => kItemHeight[item.kind]}
          renderItem={(item) => <div className="mx-auto max-w-[820px]">{renderItem(item)}</div>}
          keep={keptItems}
          groupOf={groupOfItem}
          groupProps={kTaskGroups}
          scrollerRef={area}
          handleRef={listHandle}
          tabIndex={0}
          data-inbox-list=""
          className="min-h-0 flex-1 overflow-y-auto px-8 pb-4 outline-none"
          onKeyDown={onKeyDown}
        />
      {dragState.ids && (
        <div
          data-task-drag-label=""
          className="pointer-events-none fixed z-[1000] rounded-md border border-border bg-surface px-2.5 py-1 text-[12.5px] shadow-lg"
          style={{ left: dragState.x + 14, top: dragState.y + 10 }}
        >
          Moving {plural(topSelected(tree, dragState.ids).length, "task")}
        </div>
      )}
      <footer className={classNames("shrink-0 border-t border-border px-8 py-2", !several && layout.rows.length === 0 && "hidden")}>
        {several ? (
          <SelectionBar
            count={selection.ids.length}
            onStep={(step) => void act.setStep(selection.ids, step)}
            onStar={() => void act.toggleStars(nodesOf(selection.ids))}
            onMoveUnder={() => uiStore.getState().openDialog({ type: "move-tasks", ids: selection.ids })}
            onArchive={() => archive(selection.ids)}
            onDelete={() => remove(selection.ids)}
            onClear={() => setSelection(keepFocus(selection))}
          />
        ) : (
          <KeyHints />
        )}
      </footer>
    </div>
  );
}
