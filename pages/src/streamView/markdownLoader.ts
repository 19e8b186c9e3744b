// The Markdown pipeline (parser, extensions, 21 code languages) is a chunk of its own: the
// first frame does not wait for it. It starts loading when a Markdown body first asks for it,
// or once the page is idle after its first frame; until it is in, a body shows as plain text.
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

/** Starts the load when the page has nothing else to do, so the first Markdown body rarely waits. */
export function preloadMarkdownWhenIdle(win: Window = window): void {
  const start = () => void loadMarkdownPipeline();
  if (typeof win.requestIdleCallback === "function") win.requestIdleCallback(start, { timeout: 2000 });
  else win.setTimeout(start, 200);
}
