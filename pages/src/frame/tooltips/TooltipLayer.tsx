// The one tooltip of the main page, drawn over everything beside the element it is about.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { installTitleTooltips, type TooltipView } from "./titleTooltips";
import { tooltipPlace } from "./tooltipPlace";

export function TooltipLayer() {
  const [view, setView] = useState<TooltipView | null>(null);
  const bubble = useRef<HTMLDivElement>(null);
  useEffect(() => installTitleTooltips({ doc: document, win: window, show: setView }), []);
  // Placed once its size is known: under the element, or above it when there is no room below.
  useLayoutEffect(() => {
    const el = bubble.current;
    if (!el || !view) return;
    const place = tooltipPlace(view.anchor, { width: el.offsetWidth, height: el.offsetHeight }, {
      width: window.innerWidth,
      height: window.innerHeight,
    });
    el.style.left = `${place.left}px`;
    el.style.top = `${place.top}px`;
    el.style.visibility = "visible";
  }, [view]);
  if (!view) return null;
  return (
    <div
      ref={bubble}
      role="tooltip"
      data-tooltip=""
      style={{ visibility: "hidden", left: 0, top: 0 }}
      className="pointer-events-none fixed z-[1000] max-w-80 whitespace-pre-line rounded-md border border-border bg-surface px-2 py-1 text-[12px] leading-snug text-foreground shadow-md"
    >
      {view.text}
    </div>
  );
}
