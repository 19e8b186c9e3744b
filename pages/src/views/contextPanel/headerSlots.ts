// What other parts of the page add to the context panel's header: their menu items, the row of
// indicators under the fields, the files-and-links list and the file picker. Nothing is shown
// for a slot that nobody filled.
import { useSyncExternalStore, type ComponentType } from "react";
import type { ViewFilter } from "../../frame/stream/viewFilter";
import type { HeadRef, PanelHead } from "./panelHead";

export interface HeaderPartProps {
  head: PanelHead;
  panelId: string;
}

export interface IndicatorProps extends HeaderPartProps {
  filter: ViewFilter;
  onFilter(filter: ViewFilter): void;
}

export interface FilesAndLinksProps {
  contextId: string;
  references: readonly HeadRef[];
}

/**
 * Menu groups in their place in the menu: "ai" at the top (above the first separator),
 * "notebooks" after it. Each item component draws its own `MenuItem` rows, or nothing.
 */
export type MenuGroup = "ai" | "notebooks";

interface Slots {
  menu: Record<MenuGroup, readonly ComponentType<HeaderPartProps>[]>;
  indicators: readonly ComponentType<IndicatorProps>[];
  filesAndLinks: ComponentType<FilesAndLinksProps> | null;
  /** Opens the file picker that attaches files to the context. */
  attach: ((contextId: string) => void) | null;
}

let slots: Slots = { menu: { ai: [], notebooks: [] }, indicators: [], filesAndLinks: null, attach: null };
const listeners = new Set<() => void>();

function change(next: Partial<Slots>): void {
  slots = { ...slots, ...next };
  for (const listener of [...listeners]) listener();
}

function addTo<T>(list: readonly T[], item: T, set: (next: readonly T[]) => void, get: () => readonly T[]): () => void {
  set([...list, item]);
  return () => set(get().filter((x) => x !== item));
}

export function registerHeaderMenuItems(group: MenuGroup, items: ComponentType<HeaderPartProps>): () => void {
  const setGroup = (next: readonly ComponentType<HeaderPartProps>[]) => change({ menu: { ...slots.menu, [group]: next } });
  return addTo(slots.menu[group], items, setGroup, () => slots.menu[group]);
}

export function registerHeaderIndicator(indicator: ComponentType<IndicatorProps>): () => void {
  return addTo(slots.indicators, indicator, (indicators) => change({ indicators }), () => slots.indicators);
}

/** The one slot of each kind; a later provider replaces an earlier one. Each gives its undo. */
function provide<K extends "filesAndLinks" | "attach">(key: K, value: Slots[K]): () => void {
  change({ [key]: value } as Partial<Slots>);
  return () => {
    if (slots[key] === value) change({ [key]: null } as Partial<Slots>);
  };
}

export const provideFilesAndLinksList = (list: ComponentType<FilesAndLinksProps>) => provide("filesAndLinks", list);
export const provideAttachFiles = (open: (contextId: string) => void) => provide("attach", open);

export function useHeaderSlots(): Slots {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    () => slots,
    () => slots,
  );
}
