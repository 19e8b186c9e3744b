// A menu whose machinery is built only once its trigger is first pointed at or focused:
// a stream draws hundreds of rows, and most of their menus are never opened.
import { cloneElement, useEffect, useRef, useState, type ReactElement } from "react";
import { Menu, type MenuProps } from "../controls";

export function LazyMenu({ trigger, ...rest }: MenuProps & { trigger: ReactElement<Record<string, unknown>> }) {
  const [armed, setArmed] = useState(false);
  const focusAfterArming = useRef(false);
  const triggerRef = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (armed && focusAfterArming.current) triggerRef.current?.focus();
  }, [armed]);
  if (armed) return <Menu {...rest} trigger={cloneElement(trigger, { ref: triggerRef })} />;
  return cloneElement(trigger, {
    onPointerEnter: () => setArmed(true),
    onFocus: () => {
      focusAfterArming.current = true;
      setArmed(true);
    },
  });
}
