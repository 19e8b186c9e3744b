// The one button look of the page, in five variants and three sizes.
import { forwardRef, type ButtonHTMLAttributes } from "react";
import { Slot } from "radix-ui";
import { classNames } from "../shared/classNames";

export type ButtonVariant = "default" | "secondary" | "ghost" | "outline" | "danger";
export type ButtonSize = "sm" | "md" | "icon";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Give the look to the single child element instead of drawing a button. */
  asChild?: boolean;
}

const kVariantClass: Record<ButtonVariant, string> = {
  default: "bg-accent text-accent-foreground hover:bg-accent/90",
  secondary: "border border-border bg-muted text-foreground hover:bg-muted/70",
  ghost: "text-muted-foreground hover:bg-muted hover:text-foreground",
  outline: "border border-border bg-transparent text-foreground hover:bg-muted",
  danger: "text-danger hover:bg-danger/10",
};

const kSizeClass: Record<ButtonSize, string> = {
  sm: "h-7 px-2.5",
  md: "h-8 px-3",
  icon: "h-7 w-7 p-0",
};

export function buttonClass(variant: ButtonVariant = "secondary", size: ButtonSize = "md", className?: string): string {
  return classNames(
    "inline-flex shrink-0 items-center justify-center gap-1.5 whitespace-nowrap rounded-md text-[13px] font-medium",
    "transition-colors disabled:pointer-events-none disabled:opacity-40",
    "aria-disabled:pointer-events-none aria-disabled:opacity-40",
    kVariantClass[variant],
    kSizeClass[size],
    className,
  );
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant, size, asChild = false, className, type, ...rest },
  ref,
) {
  const look = buttonClass(variant, size, className);
  if (asChild) return <Slot.Root ref={ref} className={look} {...rest} />;
  return <button ref={ref} type={type ?? "button"} className={look} {...rest} />;
});
