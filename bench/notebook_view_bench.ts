// The notebook panel's view drawn by the real components in Chromium: a keystroke in a note of
// 50,000 characters against a bare text area holding the same text, a notebook of 1,000 notes
// drawn from its reply, and the note tree's rows of 1,000 and 10,000 notes.
// No JSX here, so the bench entry needs no transform of its own.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { NotebookView } from "@pages/views/notebookPanel/NotebookView";
import { draftFromNote, type NotebookState, type StoredNote } from "@pages/frame/notebooks/notebookRecords";
import { noteRows } from "@pages/frame/notebooks/noteList";
import { notebookStore } from "@pages/frame/notebooks/pageNotebooks";

const kNotebook = "nb-bench";

// Notes as people keep them: a few top-level topics, each with a level or two inside.
function notes(count: number): StoredNote[] {
  const list: StoredNote[] = [];
  for (let i = 0; i < count; i++) {
    const parent = i < 10 ? null : i % 3 === 0 ? `n${i % 10}` : `n${i - 1 - (i % 7)}`;
    list.push({
      id: `n${i}`,
      exploration_id: kNotebook,
      parent_id: parent,
      title: i % 4 === 0 ? "" : `Note ${i} on the bench`,
      body: `## Heading ${i}\n\nSome **text** for note ${i}.\n- one\n- two`,
      position: i,
      created_at: 1,
      updated_at: 1,
      rev: 1,
    });
  }
  return list;
}

function ready(stored: StoredNote[]): NotebookState {
  return {
    status: "ready",
    deleted: false,
    title: "Bench notebook",
    rev: 1,
    titleDraft: null,
    thoughts: [],
    notes: stored.map(draftFromNote),
  };
}

function mountBox(): HTMLElement {
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;width:1200px;height:800px;display:flex;flex-direction:column";
  document.body.append(box);
  return box;
}

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const panel = { id: "p_bench", type: "exploration", subject: { kind: "exploration" as const, id: kNotebook }, state: { mode: "write" } };

function view() {
  const state = notebookStore.store.getState().notebooks[kNotebook];
  return createElement(NotebookView, { panel, notebookId: kNotebook, state });
}

/** Milliseconds per typed character in `area`, each with its drawing forced. */
function typing(area: HTMLTextAreaElement, keys: number): number {
  area.focus();
  area.setSelectionRange(area.value.length, area.value.length);
  const samples: number[] = [];
  for (let i = 0; i < keys; i++) {
    const t0 = performance.now();
    document.execCommand("insertText", false, "x");
    void area.scrollHeight;
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

function keystrokes() {
  const text = "A line of a long note, typed and kept as it was written.\n".repeat(880).slice(0, 50_000);
  const stored = notes(1);
  stored[0].body = text;
  notebookStore.store.setState({ notebooks: { [kNotebook]: ready(stored) } });
  const box = mountBox();
  const root = createRoot(box);
  // The view follows the store as the panel does.
  const unsubscribe = notebookStore.store.subscribe(() => flushSync(() => root.render(view())));
  flushSync(() => root.render(view()));
  const area = box.querySelector<HTMLTextAreaElement>("textarea[data-note-editor]")!;
  // The bare area takes the note editor's shape and type, so both lay out the same lines.
  const shape = getComputedStyle(area);
  const { width, height } = area.getBoundingClientRect();
  const bareStyle = `width:${width}px;height:${height}px;font:${shape.font};padding:${shape.padding};box-sizing:${shape.boxSizing}`;
  const noteMs = typing(area, 60);
  unsubscribe();
  root.unmount();
  box.remove();

  const bareBox = mountBox();
  const bare = document.createElement("textarea");
  bare.style.cssText = bareStyle;
  bare.value = text;
  bareBox.append(bare);
  const bareMs = typing(bare, 60);
  bareBox.remove();
  return { noteMs, bareMs };
}

function drawn(count: number): number {
  const samples: number[] = [];
  for (let run = 0; run < 5; run++) {
    notebookStore.store.setState({ notebooks: { [kNotebook]: ready(notes(count)) } });
    const box = mountBox();
    const root = createRoot(box);
    const t0 = performance.now();
    flushSync(() => root.render(view()));
    void box.offsetHeight;
    samples.push(performance.now() - t0);
    root.unmount();
    box.remove();
  }
  return median(samples);
}

function rows(count: number): number {
  const list = notes(count).map(draftFromNote);
  for (let i = 0; i < 5; i++) noteRows(list);
  const samples: number[] = [];
  for (let i = 0; i < 21; i++) {
    const t0 = performance.now();
    noteRows(list);
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

export function notebookViewBench() {
  const typed = keystrokes();
  const result = {
    keystrokeMs: typed.noteMs,
    bareKeystrokeMs: typed.bareMs,
    drawn1000Ms: drawn(1000),
    rows1000Ms: rows(1000),
    rows10000Ms: rows(10_000),
  };
  notebookStore.store.setState({ notebooks: {} });
  return result;
}
