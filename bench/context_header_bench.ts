// The context panel's header drawn by the real components in Chromium: the first render of a
// context with 300 references, 200 connections and 100 sub-contexts with its details open,
// which inputs a new head equal to the last one draws again, and the main thread's time for
// one keystroke in the title. No JSX here, so the bench entry needs no transform of its own.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { ContextPanelHeader } from "@pages/views/contextPanel/ContextPanelHeader";
import { panel, workspaceOf } from "@pages/frame/workspace/workspaceFixtures";
import { workspaceStore } from "@pages/frame/workspace/workspaceStore";

function bigHead() {
  const references = Array.from({ length: 300 }, (_, i) => ({
    id: `r${i}`,
    kind: i % 3 === 0 ? "attachment" : "url",
    title: `Reference ${i}`,
    locator: `https://example.test/${i}`,
  }));
  const links = Array.from({ length: 200 }, (_, i) => ({
    link: { id: `l${i}`, relation: i % 2 ? "related" : "evolved_from", from_type: "context", from_id: i % 4 ? "c1" : `o${i}`, to_type: "context", to_id: i % 4 ? `o${i}` : "c1" },
    from: { entity_type: "context", id: i % 4 ? "c1" : `o${i}`, label: i % 4 ? "Lighthouse log" : `Other context ${i}` },
    to: { entity_type: "context", id: i % 4 ? `o${i}` : "c1", label: i % 4 ? `Other context ${i}` : "Lighthouse log" },
  }));
  const children = Array.from({ length: 100 }, (_, i) => ({ id: `k${i}`, title: `Sub-context ${i}`, finished: i % 5 ? null : "completed" }));
  return {
    context: { id: "c1", title: "Lighthouse log", next_action: "check the lamp", current_state: "lens cleaned", last_active_at: Date.now() - 60_000, folder_id: null, finished: null },
    parent: null,
    children,
    resume: { checkpoint: { id: "k", kind: "manual", note: "Stopped at the stairs", created_at: Date.now() - 3_600_000 }, planned: "", new_notes: 4 },
    references,
    checkpoints: [],
    links,
    filter_counts: {},
  };
}

const header = (head: ReturnType<typeof bigHead>) =>
  createElement(ContextPanelHeader, { head, panelId: "p", filter: {}, onFilter: () => {}, resume: () => {} });

function mountBox(): HTMLElement {
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;width:900px;height:700px;overflow:auto";
  document.body.append(box);
  return box;
}

/** The props object React last handed the element: a new one means its component drew it again. */
function drawnProps(element: Element): unknown {
  const key = Object.keys(element).find((k) => k.startsWith("__reactProps$"));
  return key ? (element as unknown as Record<string, unknown>)[key] : undefined;
}

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

export async function contextHeaderBench() {
  // The fields' saves go nowhere here; answer them at once.
  const bridged = window as unknown as { __morBridge?: unknown };
  if (!bridged.__morBridge)
    Object.defineProperty(window, "__morBridge", {
      value: Object.freeze({ window: "main", tutorial: false, invoke: async () => null, listen: () => () => {} }),
    });
  workspaceStore.setState({ ws: workspaceOf([panel("p", "context", null, { details: true }), panel("q", "context", null)], { primary: "p" }) });

  const firstRender: number[] = [];
  for (let run = 0; run < 9; run++) {
    const box = mountBox();
    const root = createRoot(box);
    const head = bigHead();
    const t0 = performance.now();
    flushSync(() => root.render(header(head)));
    void box.offsetHeight;
    firstRender.push(performance.now() - t0);
    root.unmount();
    box.remove();
  }

  const box = mountBox();
  const root = createRoot(box);
  flushSync(() => root.render(header(bigHead())));
  const inputs = [...box.querySelectorAll("input")];
  const before = inputs.map(drawnProps);
  flushSync(() => root.render(header(bigHead())));
  const redrawnInputs = inputs.filter((input, i) => drawnProps(input) !== before[i]).length;

  // One keystroke: the value set and the input event handled, then the layout it asks for.
  // A plain input beside it, handled by no one, gives the browser's own share of that time.
  const title = box.querySelector<HTMLInputElement>('input[aria-label="Context title"]')!;
  const plain = box.appendChild(document.createElement("input"));
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  const type = (input: HTMLInputElement, text: string) => {
    const t0 = performance.now();
    setValue.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    void box.offsetHeight;
    return performance.now() - t0;
  };
  const keystroke: number[] = [];
  const plainKeystroke: number[] = [];
  for (let i = 0; i < 60; i++) {
    keystroke.push(type(title, `Lighthouse log ${"x".repeat(i + 1)}`));
    plainKeystroke.push(type(plain, "x".repeat(i + 1)));
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  root.unmount();
  box.remove();
  return { firstRenderMs: median(firstRender), inputs: inputs.length, redrawnInputs, keystrokeMs: median(keystroke), plainKeystrokeMs: median(plainKeystroke) };
}
