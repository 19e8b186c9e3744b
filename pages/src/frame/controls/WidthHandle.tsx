// A vertical separator that sets the width of the column it borders: dragged with the
// primary pointer, or with the keys the column gives widths for; a double-click gives the
// usual width. `grows` says which way a drag widens the column.
import { useRef, type KeyboardEvent, type PointerEvent } from "react";

export interface WidthHandleProps {
  label: string;
  className: string;
  width: number;
  min: number;
  max: number;
  usual: number;
  grows: "right" | "left";
  keyWidth(key: string, shown: number): number | null;
  setWidth(width: number): void;
}

export function WidthHandle({ label, className, width, min, max, usual, grows, keyWidth, setWidth }: WidthHandleProps) {
  const start = useRef<{ x: number; width: number } | null>(null);
  const end = () => {
    start.current = null;
    document.body.style.cursor = "";
  };
  const sign = grows === "right" ? 1 : -1;
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={width}
      tabIndex={0}
      title="Drag to resize · double-click for the usual width"
      className={className}
      onPointerDown={(event: PointerEvent<HTMLDivElement>) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture(event.pointerId);
        start.current = { x: event.clientX, width };
        document.body.style.cursor = "col-resize";
      }}
      onPointerMove={(event) => {
        if (start.current) setWidth(start.current.width + sign * (event.clientX - start.current.x));
      }}
      onPointerUp={end}
      onLostPointerCapture={end}
      onDoubleClick={() => setWidth(usual)}
      onKeyDown={(event: KeyboardEvent<HTMLDivElement>) => {
        const next = keyWidth(event.key, width);
        if (next === null) return;
        event.preventDefault();
        setWidth(next);
      }}
    />
  );
}
