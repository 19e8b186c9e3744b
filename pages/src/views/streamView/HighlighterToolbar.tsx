// The floating bar that turns a text selection in a thought into a highlight, recolours a
// clicked one, or removes what the selection touches. Mounted once by the application root.
import { useEffect, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { runGuarded } from "../../frame/ui/runGuarded";
import { HIGHLIGHT_COLORS, markClass } from "../../frame/stream/highlightSegments";
import { kToolbarWidth, readSelection, type ToolbarState } from "./selectionTarget";
import "./streamView.css";

export const highlightCommands = {
  add: (entryId: string, start: number, end: number, color: string) =>
    runGuarded(() => CommandClient.highlight.add(entryId, start, end, color)),
  remove: (ids: string[]) => runGuarded(() => CommandClient.highlight.remove(ids)),
};

export function HighlighterToolbar() {
  const [state, setState] = useState<ToolbarState | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  const pointerOver = useRef(false);

  useEffect(() => {
    let frame = 0;
    const read = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => setState(readSelection(window.getSelection(), window.innerWidth)));
    };
    const onMouseUp = (e: MouseEvent) => {
      if (bar.current?.contains(e.target as Node)) return;
      read();
    };
    const onKeyUp = (e: KeyboardEvent) => {
      if (e.key === "Shift" || e.shiftKey) read();
    };
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === "Escape") setState(null);
    };
    const onSelectionChange = () => {
      const sel = window.getSelection();
      if (sel && sel.rangeCount > 0 && !sel.isCollapsed) return;
      if (pointerOver.current) return;
      const anchor = sel?.anchorNode;
      const el = anchor ? (anchor.nodeType === Node.ELEMENT_NODE ? (anchor as Element) : anchor.parentElement) : null;
      if (el?.closest("mark[data-hl]")) return;
      setState(null);
    };
    const onScroll = (e: Event) => {
      if (bar.current?.contains(e.target as Node)) return;
      setState(null);
    };
    const onBlur = () => setState(null);
    const listeners: [EventTarget, string, EventListener, boolean][] = [
      [document, "mouseup", onMouseUp as EventListener, false],
      [document, "keyup", onKeyUp as EventListener, false],
      [document, "keydown", onKeyDown as EventListener, false],
      [document, "selectionchange", onSelectionChange, false],
      // Any scroll outside the bar moves the text away from it.
      [window, "scroll", onScroll, true],
      [window, "blur", onBlur, false],
    ];
    for (const [target, name, listener, capture] of listeners) target.addEventListener(name, listener, capture);
    return () => {
      cancelAnimationFrame(frame);
      for (const [target, name, listener, capture] of listeners) target.removeEventListener(name, listener, capture);
    };
  }, []);

  if (!state) return null;
  const done = () => {
    setState(null);
    window.getSelection()?.removeAllRanges();
  };
  return (
    <div
      ref={bar}
      role="toolbar"
      aria-label="Highlight"
      className="mor-hl-toolbar fixed z-50 flex items-center gap-1.5 rounded-full border border-border bg-surface px-2 py-1 shadow-lg"
      style={{ top: state.top, left: state.left, width: kToolbarWidth }}
      onMouseDown={(e) => e.preventDefault()}
      onMouseEnter={() => (pointerOver.current = true)}
      onMouseLeave={() => (pointerOver.current = false)}
    >
      {HIGHLIGHT_COLORS.map(({ color, label }) => (
        <button
          key={color}
          type="button"
          className={"mor-hl-swatch " + markClass(color).split(" ")[1] + " h-5 w-5 rounded-full border border-black/10"}
          title={"Highlight " + label.toLowerCase()}
          aria-label={"Highlight " + label.toLowerCase()}
          onClick={() => {
            const { entryId, start, end } = state;
            done();
            void highlightCommands.add(entryId, start, end, color);
          }}
        />
      ))}
      {state.over.length > 0 && (
        <button
          type="button"
          className="ml-auto flex items-center gap-1 rounded px-1 text-xs"
          title="Remove highlight"
          onClick={() => {
            const ids = state.over;
            done();
            void highlightCommands.remove(ids);
          }}
        >
          <EraserIcon />
          Remove
        </button>
      )}
    </div>
  );
}

function EraserIcon() {
  return (
    <svg width={12} height={12} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <path d="m7 21-4-4 11-11 7 7-7 8H7Z" />
      <path d="M22 21H7" />
      <path d="m5 11 9 9" />
    </svg>
  );
}
