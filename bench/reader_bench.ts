// Reader mode over the real stream list in Chromium, on a window of 300 roots: an arrow press
// to the new focus drawn, the reading order rebuilt after a branch toggle (and how it grows
// with the rows shown), and ten quick ArrowRight presses whose commands must go out in order.
// Commands are answered by a stand-in bridge a millisecond later.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { buildReadingOrder } from "@pages/views/reader/readingOrder";
import { planTypeStep, type Shape } from "@pages/views/reader/typeSteps";
import { typeQueue } from "@pages/views/reader/useReaderController";
import { shortcutHandlerOf } from "@pages/views/settings/shortcutDispatch";
import { entry, link } from "@pages/frame/stream/fixtures";
import { buildThreadTree } from "@pages/frame/stream/threadTree";
import { streamActionsOf } from "@pages/frame/testing/streamActions";
import type { Entry, LinkView } from "@pages/frame/stream/types";
import { StreamList } from "@pages/views/streamView/StreamList";
import { longestFrameWhile, streamData } from "./stream_view_bench";
import { emptyWorkspace, workspaceStore } from "@pages/frame/workspace/workspaceStore";

// Each root: a question with one answer and two thoughts below it.
function readerWindow(roots: number) {
  const entries: Entry[] = [];
  const links: LinkView[] = [];
  for (let i = 0; i < roots; i++) {
    const at = 1_700_000_000_000 + i * 60_000;
    const q = `q${i}`;
    entries.push({ ...entry(q, at, { kind: "question" }), body: `Open question ${i} about the moraine` } as Entry);
    entries.push({ ...entry(`${q}a`, at + 1), body: `Answer to ${i}` } as Entry);
    entries.push({ ...entry(`${q}k1`, at + 2, { parent_id: q }), body: `Below ${i}, first` } as Entry);
    entries.push({ ...entry(`${q}k2`, at + 3, { parent_id: q }), body: `Below ${i}, second` } as Entry);
    links.push(link(`${q}l`, `${q}a`, q));
  }
  return { entries, links, older: false, newer: false, flat: false };
}

const noActions = streamActionsOf(() => () => {});

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function orderRebuild(roots: number) {
  const win = readerWindow(roots);
  const tree = buildThreadTree(win.entries, win.links);
  let open = false;
  const samples: number[] = [];
  for (let i = 0; i < 60; i++) {
    open = !open;
    const t0 = performance.now();
    buildReadingOrder(tree, (id) => open && id.endsWith("0"));
    samples.push(performance.now() - t0);
  }
  const shown = buildReadingOrder(tree, (id) => id.endsWith("0")).items.length;
  return { ms: median(samples.slice(10)), rows: shown };
}

export async function readerBench() {
  const sent: string[] = [];
  Object.defineProperty(window, "__morBridge", {
    configurable: true,
    value: {
      window: "main",
      invoke: (cmd: string, args: Record<string, unknown>) => {
        sent.push(`${cmd} ${JSON.stringify(args)}`);
        return new Promise((resolve) => setTimeout(() => resolve(null), 1));
      },
      listen: () => () => {},
    },
  });
  const panel = "reader-bench";
  workspaceStore.setState({
    ws: { ...emptyWorkspace(), instances: { [panel]: { id: panel, type: "context", state: { reader: true } } } as never },
  });
  const win = readerWindow(300);
  const data = streamData(win);
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;width:900px;height:700px;display:flex;flex-direction:column";
  document.body.append(box);
  const root = createRoot(box);
  flushSync(() => root.render(createElement(StreamList, { contextId: "c1", panelId: panel, data, actions: noActions })));
  await frame();
  await frame();
  const press = shortcutHandlerOf(panel);
  if (!press) throw new Error("Reader mode registered no keys");

  // An arrow press: the mark, the class on the new row and the scroll, through layout.
  const arrow: number[] = [];
  for (let i = 0; i < 60; i++) {
    const t0 = performance.now();
    press(i % 20 < 10 ? "nextThought" : "prevThought");
    void box.querySelector(".mor-reader-focus")?.getBoundingClientRect();
    arrow.push(performance.now() - t0);
    await frame();
  }
  const focusedAfter = box.querySelector(".mor-reader-focus")?.getAttribute("data-entry") ?? null;

  // Ten quick ArrowRight presses on an open question.
  while (box.querySelector(".mor-reader-focus")?.getAttribute("data-entry") !== "q0") {
    press("prevThought");
    await frame();
  }
  sent.length = 0;
  const expected: string[] = [];
  let shape: Shape = win.entries[0];
  for (let i = 0; i < 10; i++) {
    const plan = planTypeStep(shape, false, 1);
    if ("refused" in plan) break;
    for (const op of plan.ops) {
      const cmd = { kind: "entry_update", state: "entry_set_state", progress: "entry_set_in_progress", considered: "entry_set_considered" }[op.op];
      expected.push(cmd);
    }
    shape = plan.shape;
  }
  const typeFrameMs = await longestFrameWhile(async () => {
    for (let i = 0; i < 10; i++) {
      press("nextType");
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    await typeQueue.idle();
  });
  const sentCommands = sent.map((s) => s.split(" ")[0]);

  root.unmount();
  box.remove();
  const r100 = orderRebuild(100);
  const r300 = orderRebuild(300);
  return {
    arrowMs: median(arrow),
    arrowP95: [...arrow].sort((a, b) => a - b)[Math.floor(arrow.length * 0.95)],
    focusedAfter,
    orderRebuildMs: r300.ms,
    orderPerRow100: (r100.ms * 1000) / r100.rows,
    orderPerRow300: (r300.ms * 1000) / r300.rows,
    typeFrameMs,
    typeInOrder: sentCommands.length === expected.length && sentCommands.every((c, i) => c === expected[i]),
    typeCommands: sentCommands.length,
  };
}
