// A field's label, with an optional hint on the right.
import type { LabelHTMLAttributes, ReactNode } from "react";
import { classNames } from "../shared/classNames";

export interface FieldLabelProps extends Omit<LabelHTMLAttributes<HTMLLabelElement>, "children"> {
  children: ReactNode;
  hint?: ReactNode;
}

export function FieldLabel({ children, hint, className, ...rest }: FieldLabelProps) {
  return (
    <label className={classNames("mb-1.5 flex items-baseline justify-between gap-3", className)} {...rest}>
      <span className="label">{children}</span>
      {hint != null && <span className="text-[11px] text-muted-foreground">{hint}</span>}
    </label>
  );
}
