// Text fields: the one-line input and the text area that grows with what is typed.
import { forwardRef, useCallback, useLayoutEffect, useRef, type InputHTMLAttributes, type TextareaHTMLAttributes } from "react";
import { classNames } from "../shared/classNames";

const kFieldClass =
  "w-full rounded-md border border-input bg-surface text-[13.5px] text-foreground outline-none " +
  "focus:border-accent focus:ring-2 focus:ring-ring/30 disabled:opacity-50";

export type InputProps = InputHTMLAttributes<HTMLInputElement>;

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input({ className, type, ...rest }, ref) {
  return <input ref={ref} type={type ?? "text"} className={classNames(kFieldClass, "h-9 px-2.5", className)} {...rest} />;
});

export type TextareaProps = TextareaHTMLAttributes<HTMLTextAreaElement>;

/** Sets the area's height to fit its content; the minimum height comes from its class. */
export function fitToContent(area: HTMLTextAreaElement): void {
  area.style.height = "auto";
  area.style.height = `${area.scrollHeight}px`;
}

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaProps>(function Textarea(
  { className, onInput, value, ...rest },
  ref,
) {
  const own = useRef<HTMLTextAreaElement | null>(null);
  const setRef = useCallback(
    (node: HTMLTextAreaElement | null) => {
      own.current = node;
      if (typeof ref === "function") ref(node);
      else if (ref) ref.current = node;
    },
    [ref],
  );
  // A value set from outside (a draft loaded, a field cleared) must resize as well as typing does.
  useLayoutEffect(() => {
    if (own.current) fitToContent(own.current);
  }, [value]);
  return (
    <textarea
      ref={setRef}
      value={value}
      className={classNames(kFieldClass, "min-h-18 resize-none px-2.5 py-2 leading-6", className)}
      onInput={(event) => {
        fitToContent(event.currentTarget);
        onInput?.(event);
      }}
      {...rest}
    />
  );
});
