// While a shortcut is being recorded, every key press of the window is taken
// before anything else sees it: the page, the dialog's Escape, other handlers.
import { useEffect, useRef } from "react";

/** Escape calls `onCancel`; every other press goes to `onKey`, which ends recording by turning `active` off. */
export function useKeyRecorder(active: boolean, onKey: (e: KeyboardEvent) => void, onCancel: () => void): void {
  const latest = useRef({ onKey, onCancel });
  latest.current = { onKey, onCancel };

  useEffect(() => {
    if (!active) return;
    const take = (e: KeyboardEvent) => {
      e.preventDefault();
      e.stopImmediatePropagation();
      if (e.key === "Escape") latest.current.onCancel();
      else latest.current.onKey(e);
    };
    window.addEventListener("keydown", take, true);
    return () => window.removeEventListener("keydown", take, true);
  }, [active]);
}
