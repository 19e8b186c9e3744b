// Whether the panel is narrower than 36rem: then the tree gives way to a menu of notes.
import { useEffect, useState, type RefObject } from "react";

const kNarrowRem = 36;

function remPixels(): number {
  const size = parseFloat(getComputedStyle(document.documentElement).fontSize);
  return Number.isFinite(size) && size > 0 ? size : 16;
}

export function useNarrowPanel(element: RefObject<HTMLElement | null>): boolean {
  const [narrow, setNarrow] = useState(false);
  useEffect(() => {
    const node = element.current;
    if (!node) return;
    const measure = () => {
      const width = node.getBoundingClientRect().width;
      // A panel not laid out yet (a hidden tab) keeps what it had.
      if (width > 0) setNarrow(width < kNarrowRem * remPixels());
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(node);
    return () => observer.disconnect();
  }, [element]);
  return narrow;
}
