// The context list and the Archive rendered by the real components in Chromium: the tree's
// first render against a bare list of as many rows, one changed summary, one drag frame, and
// the Archive's rows. No JSX here, so the bench entry needs no transform of its own.
import { createElement, type ReactElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { ArchiveContextRow, ArchiveFolderRow } from "@pages/views/archive/ArchiveRows";
import { ArchiveList } from "@pages/views/archive/ArchiveList";
import { ArchiveTaskRow } from "@pages/views/archive/ArchiveTasksSection";
import { archivedTree, archiveTaskRows, type ArchiveListing } from "@pages/views/archive/archiveModel";
import { archiveContextRows } from "@pages/views/archive/archiveListRows";
import { ContextTree } from "@pages/views/contextList/ContextTree";
import { edgeScrollStep, hitDropTarget } from "@pages/frame/controls/dragGeometry";
import type { TaskView } from "@pages/views/inbox/taskModel";
import { dataStore, type ContextSummary, type Folder } from "@pages/frame/store/dataStore";
import { uiStore } from "@pages/frame/ui/uiStore";
// The pages' style sheet, put in only while the list is measured in its column: there the
// list is a box that scrolls, as in the program, and draws only the rows in view.
import pageStyles from "@pages/frame/styles/shared.css?inline";

interface Timing {
  median: number;
  p95: number;
  runs: number;
}

function summarize(samples: number[]): Timing {
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(samples.length / 2)], p95: samples[Math.floor(samples.length * 0.95)], runs: samples.length };
}

const kPlainHost = "position:absolute;left:0;top:0;width:300px;height:800px;overflow:auto";
// The list's own column: its height bounded, as the sidebar gives it.
const kArchiveHost = "position:absolute;left:0;top:0;width:900px;height:800px;display:flex;flex-direction:column";
const kColumnHost = "position:absolute;left:0;top:0;width:300px;height:800px;display:flex;flex-direction:column";

/** Mounts `element` afresh `runs` times (after 3 warm-ups) and times each mount; `rows` counts the rows drawn. */
function timeMount(
  runs: number,
  element: () => ReactElement,
  hostStyle = kPlainHost,
  rowSelector = "[data-context-row], [data-folder-row]",
): Timing & { rows: number } {
  const samples: number[] = [];
  let rows = 0;
  for (let i = 0; i < runs + 3; i++) {
    const host = document.createElement("div");
    host.style.cssText = hostStyle;
    document.body.appendChild(host);
    const root = createRoot(host);
    const t0 = performance.now();
    flushSync(() => root.render(element()));
    if (i >= 3) samples.push(performance.now() - t0);
    rows = host.querySelectorAll(rowSelector).length;
    root.unmount();
    host.remove();
  }
  return { ...summarize(samples), rows };
}

function listData(contextCount: number, folderCount: number) {
  const folders: Folder[] = [];
  for (let i = 0; i < folderCount; i++) {
    const top = i % 10 === 0;
    folders.push({
      id: `f${i}`,
      name: `Folder ${String(i).padStart(3, "0")}`,
      parent_id: top ? null : `f${i - (i % 10)}`,
      created_at: 1,
      updated_at: 1,
    });
  }
  const contexts: ContextSummary[] = [];
  for (let i = 0; i < contextCount; i++)
    contexts.push({
      id: `c${i}`,
      title: `Context ${i}`,
      folder_id: `f${i % folderCount}`,
      parent_id: null,
      finished: null,
      next_action: `Next step for ${i}`,
      current_state: "",
      open_questions: i % 3,
      last_active_at: 1_700_000_000_000 - i * 1000,
    });
  return { folders, contexts };
}

function bareRow(context: ContextSummary): ReactElement {
  return createElement(
    "div",
    { key: context.id },
    createElement("button", { type: "button" }, createElement("span", null, String(context.title)), createElement("span", null, String(context.next_action))),
  );
}

export function contextListBench() {
  const { folders, contexts } = listData(2000, 100);
  dataStore.setState({ folders, contexts, loaded: true });
  uiStore.setState({ openFolders: Object.fromEntries(folders.map((f) => [f.id, true as const])), contextId: null });
  const tree = timeMount(10, () => createElement(ContextTree));
  const bare = timeMount(10, () => createElement("div", null, contexts.map(bareRow)));
  // In its column the list draws what is in view: every folder open, then every folder closed.
  const sheet = document.createElement("style");
  sheet.textContent = pageStyles;
  document.head.append(sheet);
  const inColumn = timeMount(10, () => createElement(ContextTree), kColumnHost);
  uiStore.setState({ openFolders: {} });
  const closedInColumn = timeMount(10, () => createElement(ContextTree), kColumnHost);
  uiStore.setState({ openFolders: Object.fromEntries(folders.map((f) => [f.id, true as const])) });
  sheet.remove();

  // One changed summary, on a mounted tree.
  const host = document.createElement("div");
  host.style.cssText = "position:absolute;left:0;top:0;width:300px;height:800px;display:flex;flex-direction:column";
  document.body.appendChild(host);
  const root = createRoot(host);
  flushSync(() => root.render(createElement(ContextTree)));
  const changes: number[] = [];
  for (let i = 0; i < 40; i++) {
    const at = 500 + i;
    const next = dataStore.getState().contexts.slice();
    next[at] = { ...next[at], next_action: `Changed ${i}` };
    const t0 = performance.now();
    flushSync(() => dataStore.setState({ contexts: next }));
    changes.push(performance.now() - t0);
  }

  // One drag frame: the hit test at the pointer and the edge-scroll step of the list.
  const area = host.querySelector<HTMLElement>("[data-drag-scroll]")!;
  const subject = { kind: "context" as const, id: "c1", label: "Context 1" };
  const frames: number[] = [];
  for (let i = 0; i < 200; i++) {
    const y = 100 + (i % 600);
    const t0 = performance.now();
    hitDropTarget(150, y, subject, { elementsAt: (x, py) => document.elementsFromPoint(x, py), dockAt: () => null });
    edgeScrollStep(150, y, area.getBoundingClientRect());
    frames.push(performance.now() - t0);
  }
  root.unmount();
  host.remove();
  return { tree, bare, inColumn, closedInColumn, change: summarize(changes), dragFrame: summarize(frames) };
}

function archiveData(contextCount: number, taskCount: number): ArchiveListing {
  const folders: Folder[] = Array.from({ length: 20 }, (_, i) => ({
    id: `af${i}`,
    name: `Archived ${i}`,
    parent_id: null,
    archived_at: 1_700_000_000_000 - i,
    created_at: 1,
    updated_at: 1,
  }));
  const contexts: ContextSummary[] = Array.from({ length: contextCount }, (_, i) => ({
    id: `ac${i}`,
    title: `Put away ${i}`,
    folder_id: i % 2 === 0 ? `af${i % 20}` : null,
    description: `What ${i} was about`,
    archived_at: 1_700_000_000_000 - i,
    last_active_at: 1_699_000_000_000 - i,
  }));
  const captures: TaskView[] = Array.from({ length: taskCount }, (_, i) => ({
    capture: {
      id: `t${i}`,
      text: `Task number ${i}`,
      parent_id: i % 5 === 0 ? null : `t${i - (i % 5)}`,
      position: i,
      triaged_at: 1_700_000_000_000 - i,
      created_at: 1_690_000_000_000,
    },
    parent_text: null,
  }));
  return { folders, contexts, captures };
}

export function archiveBench() {
  const listing = archiveData(300, 5000);
  const open = Object.fromEntries(listing.folders.map((f) => [f.id, true as const]));
  const noop = () => {};
  // Every row drawn at once, as the Archive did before it was windowed.
  const allDrawn = () => {
    const tree = archivedTree(listing);
    const loose = tree.loose.map((context) => ({ context, place: "" }));
    return createElement(
      "div",
      null,
      archiveContextRows(tree.roots, loose, open).map((row) =>
        row.kind === "folder"
          ? createElement(ArchiveFolderRow, { key: row.key, node: row.node, open, onToggle: noop })
          : createElement(ArchiveContextRow, { key: row.key, context: row.context, place: row.place }),
      ),
      archiveTaskRows(listing.captures).rows.map((row) =>
        createElement(ArchiveTaskRow, { key: row.id, row, selected: false, onClick: noop, onRestore: noop, onDelete: noop }),
      ),
    );
  };
  const windowed = () => {
    const tree = archivedTree(listing);
    const loose = tree.loose.map((context) => ({ context, place: "" }));
    return createElement(ArchiveList, {
      folders: tree.roots,
      contexts: loose,
      contextCount: listing.contexts.length,
      tasks: listing.captures,
      open,
      onToggle: noop,
    });
  };
  const rowSelector = "[data-archive-folder], [data-archive-context], [data-archive-task]";
  const sheet = document.createElement("style");
  sheet.textContent = pageStyles;
  document.head.append(sheet);
  const before = timeMount(5, allDrawn, kArchiveHost, rowSelector);
  const render = timeMount(5, windowed, kArchiveHost, rowSelector);
  sheet.remove();
  return { before, render };
}
