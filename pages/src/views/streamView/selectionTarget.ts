// What a text selection in the stream can be highlighted as: the thought, the body span and
// the highlights it touches, or nothing.
import { sourceOffsetAt } from "./sourceOffset";

export interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface ToolbarState {
  entryId: string;
  start: number;
  end: number;
  over: string[];
  top: number;
  left: number;
}

export const kToolbarWidth = 196;

export function toolbarPlace(box: Box, windowWidth: number): { top: number; left: number } {
  const top = box.top > 48 ? box.top - 40 : box.bottom + 8;
  const centre = (box.left + box.right) / 2;
  const left = Math.min(Math.max(centre - kToolbarWidth / 2, 8), windowWidth - kToolbarWidth - 8);
  return { top, left };
}

const elementOf = (node: Node | null): Element | null =>
  node === null ? null : node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement;

/** The toolbar for the selection, or null when it is to hide. */
export function readSelection(selection: Selection | null, windowWidth: number): ToolbarState | null {
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  if (range.collapsed) {
    const mark = elementOf(range.startContainer)?.closest("mark[data-hl]");
    const root = mark?.closest("[data-hl-root]");
    if (!mark || !root) return null;
    return {
      entryId: root.getAttribute("data-hl-root")!,
      start: Number(mark.getAttribute("data-hs")),
      end: Number(mark.getAttribute("data-he")),
      over: [mark.getAttribute("data-hl")!],
      ...toolbarPlace(mark.getBoundingClientRect(), windowWidth),
    };
  }
  const startEl = elementOf(range.startContainer);
  const endEl = elementOf(range.endContainer);
  const root = startEl?.closest("[data-hl-root]");
  if (!root || endEl?.closest("[data-hl-root]") !== root) return null;
  if (startEl?.closest("pre") || endEl?.closest("pre")) return null;
  if (range.cloneContents().querySelector("pre")) return null;
  const start = sourceOffsetAt(root, range.startContainer, range.startOffset, "start");
  const end = sourceOffsetAt(root, range.endContainer, range.endOffset, "end");
  if (start === null || end === null || end <= start) return null;
  const over = new Set<string>();
  for (const mark of root.querySelectorAll("mark[data-hl]"))
    if (range.intersectsNode(mark)) over.add(mark.getAttribute("data-hl")!);
  return {
    entryId: root.getAttribute("data-hl-root")!,
    start,
    end,
    over: [...over],
    ...toolbarPlace(range.getBoundingClientRect(), windowWidth),
  };
}
