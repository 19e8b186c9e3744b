// `window.__morDock`: a read-only picture of the dock for diagnostics and browser tests.
import type { DockLayout } from "./dockLayout";

export interface DockDiagnostics {
  mounts: number;
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
  groups: string[];
  restores: string[];
}

export interface DiagnosedDock {
  layout: DockLayout;
  restores(): string[];
}

let mounts = 0;
let current: DiagnosedDock | null = null;

export function dockDiagnostics(): DockDiagnostics {
  const measure = current?.layout.measure() ?? { width: 0, height: 0, minWidth: 0, minHeight: 0 };
  const groups = (current?.layout.groups() ?? []).map(
    (g) => `${g.id}:${g.visible ? "shown" : "hidden"}:${Math.round(g.width)}x${Math.round(g.height)}`,
  );
  return { mounts, ...measure, groups, restores: current ? current.restores() : [] };
}

/** Counts a dock that became ready and makes it the one the property describes. */
export function reportDockMounted(dock: DiagnosedDock, target: Window | undefined = globalThis.window): void {
  mounts += 1;
  current = dock;
  if (!target) return;
  Object.defineProperty(target, "__morDock", { configurable: true, enumerable: false, get: dockDiagnostics });
}
