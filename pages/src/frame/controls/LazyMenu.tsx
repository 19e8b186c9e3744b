// A menu whose machinery is built only once its trigger is first pointed at or focused:
// a stream draws hundreds of rows, and most of their menus are never opened. A press that
// comes before it is built (the pointer already resting on the trigger, or pressing before the
// build is drawn) builds it open, so the press is never lost.
import { cloneElement, useEffect, useRef, useState, type PointerEvent, type ReactElement } from "react";
import { Menu, type MenuProps } from ".";

type Armed = "no" | "built" | "open";

export function LazyMenu({ trigger, ...rest }: MenuProps & { trigger: ReactElement<Record<string, unknown>> }) {
  const [armed, setArmed] = useState<Armed>("no");
  const focusAfterArming = useRef(false);
  const triggerRef = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (armed !== "no" && focusAfterArming.current) triggerRef.current?.focus();
  }, [armed]);
  if (armed !== "no") return <Menu {...rest} defaultOpen={armed === "open"} trigger={cloneElement(trigger, { ref: triggerRef })} />;
  return cloneElement(trigger, {
    onPointerEnter: () => setArmed((now) => (now === "no" ? "built" : now)),
    // The press the menu itself opens on: the main button without Ctrl.
    onPointerDown: (event: PointerEvent) => {
      if (event.button === 0 && !event.ctrlKey) setArmed("open");
    },
    onFocus: () => {
      focusAfterArming.current = true;
      setArmed((now) => (now === "no" ? "built" : now));
    },
  });
}
