// The Inbox rendered by the real components in Chromium: the first render of 500 tasks nested
// to depth 3 against plain rows of the same texts, 250 against 500 tasks, the time until every
// row in view is drawn with the longest task meanwhile, a reload after one capture changed, and the drop
// worked out under the pointer as on every frame of a drag.
// No JSX here, so the bench entry needs no transform of its own.
import { createElement, Fragment } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { InboxTasks } from "@pages/views/inbox/InboxView";
import { dropAt } from "@pages/views/inbox/taskDrag";
import { buildTaskTree, inboxRows, type TaskView } from "@pages/views/inbox/taskModel";
// The pages' style sheet, in while the Inbox is measured: its list is then a box that scrolls,
// as in the program, and draws only the rows in view.
import pageStyles from "@pages/frame/styles/shared.css?inline";

const kNow = 1_700_000_000_000;

function wording(i: number): string {
  switch (i % 4) {
    case 0:
      return `Call the glazier about pane ${i}`;
    case 1:
      return `Order **twine** and pegs for bed ${i}\nthe long ones`;
    case 2:
      return `Read https://example.test/notes/${i} before the meeting`;
    default:
      return `Sort box ${i} of the workshop shelves`;
  }
}

/** Groups of five: a task, two subtasks, and beneath the first a chain down to depth 3. */
function inbox(count: number): TaskView[] {
  const out: TaskView[] = [];
  for (let i = 0; i < count; i++) {
    const group = Math.floor(i / 5);
    const inGroup = i % 5;
    const parent = [null, `t${group * 5}`, `t${group * 5}`, `t${group * 5 + 1}`, `t${group * 5 + 3}`][inGroup];
    const text = wording(i);
    out.push({
      capture: {
        id: `t${i}`,
        text,
        raw_text: text,
        edited_text: i % 17 === 0 ? text : null,
        parent_id: parent,
        position: i,
        priority: i % 7 === 0,
        done_at: group % 6 === 5 || (inGroup === 2 && group % 3 === 0) ? kNow - i * 1000 : null,
        in_progress: inGroup === 4 && group % 4 === 0,
        created_at: kNow - i * 60_000,
      },
      parent_text: null,
      during_context_title: i % 11 === 0 ? "Greenhouse" : null,
    });
  }
  return out;
}

function mountBox(): HTMLElement {
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;width:1000px;height:760px;display:flex;flex-direction:column";
  document.body.append(box);
  return box;
}

function medianOf(runs: number, work: () => number): number {
  const samples = Array.from({ length: runs }, work).sort((a, b) => a - b);
  return samples[Math.floor(runs / 2)];
}

/** Milliseconds of a synchronous first render (commit and layout included). */
function firstRender(make: () => Parameters<ReturnType<typeof createRoot>["render"]>[0]): number {
  return medianOf(7, () => {
    const box = mountBox();
    const root = createRoot(box);
    const t0 = performance.now();
    flushSync(() => root.render(make()));
    void box.offsetHeight;
    const ms = performance.now() - t0;
    root.unmount();
    box.remove();
    return ms;
  });
}

/** Frames until the drawn rows stop changing: a windowed list measures its rows and may draw more. */
async function untilSettled(box: HTMLElement): Promise<number> {
  let rows = -1;
  let still = 0;
  while (still < 3) {
    await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
    const now = box.querySelectorAll("[data-task-row]").length;
    still = now === rows ? still + 1 : 0;
    rows = now;
  }
  return rows;
}

/** From the first render until the view is settled: the time, the longest task meanwhile and the rows drawn. */
async function untilDrawn(items: TaskView[]) {
  await new Promise((resolve) => setTimeout(resolve, 50));
  let longest = 0;
  const observer = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
  });
  observer.observe({ type: "longtask" });
  const box = mountBox();
  const root = createRoot(box);
  const t0 = performance.now();
  flushSync(() => root.render(createElement(InboxTasks, { items })));
  const firstMs = performance.now() - t0;
  const rows = await untilSettled(box);
  for (const e of observer.takeRecords()) longest = Math.max(longest, e.duration);
  observer.disconnect();
  root.unmount();
  box.remove();
  return { firstMs, longest, rows };
}

export async function inboxViewBench() {
  const sheet = document.createElement("style");
  sheet.textContent = pageStyles;
  document.head.append(sheet);
  try {
    return await measureInbox();
  } finally {
    sheet.remove();
  }
}

async function measureInbox() {
  const list500 = inbox(500);
  const list250 = inbox(250);
  const view = (items: TaskView[]) => createElement(InboxTasks, { items });
  const plain = (items: TaskView[]) =>
    createElement(
      Fragment,
      null,
      items.map((t) => createElement("div", { key: t.capture.id }, t.capture.text)),
    );
  const first500 = firstRender(() => view(list500));
  const plain500 = firstRender(() => plain(list500));
  const first250 = firstRender(() => view(list250));
  const drawn500 = await untilDrawn(list500);
  const drawn250 = await untilDrawn(list250);

  // A reload after one capture changed: the whole list comes again, one record new.
  const box = mountBox();
  const root = createRoot(box);
  flushSync(() => root.render(view(list500)));
  await untilSettled(box);
  const reloadMs = medianOf(9, () => {
    const changed = list500.map((t) => ({ ...t, capture: { ...t.capture } }));
    changed[250].capture = { ...changed[250].capture, text: `Changed ${performance.now()}`, rev: 2 };
    const t0 = performance.now();
    flushSync(() => root.render(view(changed)));
    void box.offsetHeight;
    return performance.now() - t0;
  });

  // The drop under the pointer at points down the list, as one animation frame of a drag works it out.
  const tree = buildTaskTree(list500);
  const { roots } = inboxRows(tree, new Set());
  // The "In progress" chips above the tasks may fill the view: scroll the tasks into it first.
  box.querySelector("[data-task-row]")?.scrollIntoView({ block: "start" });
  await untilSettled(box);
  const rows = [...box.querySelectorAll<HTMLElement>("[data-task-row]")];
  const boxes = rows.map((r) => r.getBoundingClientRect()).filter((r) => r.bottom > 0 && r.top < window.innerHeight);
  if (boxes.length === 0) throw new Error(`no task row in view of the ${rows.length} drawn`);
  const deps = {
    tree: () => tree,
    roots: () => roots,
    isExpanded: () => true,
    expand: () => {},
    send: () => {},
    area: () => box,
  };
  const dragged = ["t250", "t255"];
  let at = 0;
  const dropFrameMs = medianOf(201, () => {
    const r = boxes[at++ % boxes.length];
    const t0 = performance.now();
    dropAt(r.left + r.width / 2, r.top + ((at * 7) % 10) * (r.height / 10), dragged, deps);
    return performance.now() - t0;
  });
  root.unmount();
  box.remove();
  return {
    first500,
    plain500,
    first250,
    rowsDrawn500: drawn500.rows,
    rowsDrawn250: drawn250.rows,
    longestTaskMs: Math.max(drawn500.longest, drawn500.firstMs),
    reloadMs,
    dropFrameMs,
  };
}
