// The Markdown pipeline (parser, extensions and tree transforms) is a chunk of its own: the
// first frame does not wait for it. It starts loading when a Markdown body first asks for it,
// or when the user first presses a key or a pointer button in the page; until it is in, a body
// shows as plain text. A page left alone with no Markdown shown never holds its code.
import { useSyncExternalStore } from "react";

export type MarkdownPipeline = typeof import("./markdownPipeline");

let loaded: MarkdownPipeline | null = null;
let loading: Promise<MarkdownPipeline | null> | null = null;
const listeners = new Set<() => void>();

export function loadMarkdownPipeline(): Promise<MarkdownPipeline | null> {
  loading ??= import("./markdownPipeline").then(
    (pipeline) => {
      loaded = pipeline;
      for (const listener of [...listeners]) listener();
      return pipeline;
    },
    (error: unknown) => {
      // Carried inside the program, so this should not happen; the bodies stay plain text.
      console.error("The Markdown renderer did not load", error);
      return null;
    },
  );
  return loading;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  void loadMarkdownPipeline();
  return () => listeners.delete(listener);
}

const current = () => loaded;

/** The pipeline once loaded, else null; the caller draws again when it arrives. */
export function useMarkdownPipeline(): MarkdownPipeline | null {
  return useSyncExternalStore(subscribe, current, current);
}

// What the user does before writing or opening anything.
const kFirstActivity = ["pointerdown", "keydown"] as const;

/** Starts the load at the user's first key or pointer press, so the first Markdown body rarely waits. */
export function preloadMarkdownOnFirstActivity(win: Window = window): void {
  const start = () => {
    for (const type of kFirstActivity) win.removeEventListener(type, start, true);
    void loadMarkdownPipeline();
  };
  for (const type of kFirstActivity) win.addEventListener(type, start, { capture: true, passive: true });
}
