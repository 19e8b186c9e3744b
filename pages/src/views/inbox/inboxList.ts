// The Inbox list as the view holds it: loaded on mount and after every change to captures,
// with each unchanged task kept as the object it was.
import { useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { CommandClient } from "../../frame/commands/commandClient";
import { dataStore } from "../../frame/store/dataStore";
import type { TaskView } from "./taskModel";

export const kInboxFilter = { state: "inbox", limit: -1 };

/** The Inbox list, loaded on mount and after every change to captures; a late answer to an old request is dropped. */
export function useInboxList(): TaskView[] | null {
  const stamp = useStore(dataStore, (s) => s.stamps.inbox);
  const [items, setItems] = useState<TaskView[] | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const request = ++latest.current;
    CommandClient.capture.list(kInboxFilter).then(
      (answer) => {
        if (request === latest.current && Array.isArray(answer)) setItems(answer as TaskView[]);
      },
      () => {},
    );
  }, [stamp]);
  return items;
}

/** Whether two listings of a task say the same. */
function sameTask(a: TaskView, b: TaskView): boolean {
  const same = (x: Record<string, unknown>, y: Record<string, unknown>) => {
    const keys = Object.keys(x);
    return keys.length === Object.keys(y).length && keys.every((k) => k === "capture" || Object.is(x[k], y[k]));
  };
  return same(a, b) && same(a.capture, b.capture);
}

/** The list with each unchanged task kept as the object it was, so that its row is not drawn again. */
export function useSteadyItems(items: TaskView[] | null): TaskView[] | null {
  const before = useRef(new Map<string, TaskView>());
  return useMemo(() => {
    if (items === null) return null;
    const kept = new Map<string, TaskView>();
    const steady = items.map((item) => {
      const old = before.current.get(item.capture.id);
      const view = old && sameTask(old, item) ? old : item;
      kept.set(view.capture.id, view);
      return view;
    });
    before.current = kept;
    return steady;
  }, [items]);
}

