// Drop-down menus of the page: a trigger, then rows, headings and separators.
import { useRef, type ReactElement, type ReactNode } from "react";
import { DropdownMenu } from "radix-ui";
import { classNames } from "../shared/classNames";
import { menuCloseFocus } from "./menuFocus";

export interface MenuProps {
  /** The element that opens the menu; it must take a ref and forward its props (a `Button` does). */
  trigger: ReactElement;
  children: ReactNode;
  align?: "start" | "center" | "end";
  /** Runs when the menu closes, instead of returning the focus to the trigger. */
  focusAfter?: () => void;
  className?: string;
  "aria-label"?: string;
  onOpenChange?: (open: boolean) => void;
  /** Drawn open from the start (a menu built by the press that opens it). */
  defaultOpen?: boolean;
}

export function Menu({ trigger, children, align = "end", focusAfter, className, onOpenChange, defaultOpen, ...rest }: MenuProps) {
  const content = useRef<HTMLDivElement>(null);
  return (
    <DropdownMenu.Root onOpenChange={onOpenChange} defaultOpen={defaultOpen}>
      <DropdownMenu.Trigger asChild>{trigger}</DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          ref={content}
          align={align}
          sideOffset={4}
          collisionPadding={{ top: 28, right: 8, bottom: 8, left: 8 }}
          aria-label={rest["aria-label"]}
          data-menu=""
          className={classNames(
            "z-50 max-h-(--radix-dropdown-menu-content-available-height) min-w-44 overflow-y-auto",
            "rounded-lg border border-border bg-surface p-1 text-foreground shadow-lg outline-none",
            className,
          )}
          onCloseAutoFocus={(event) => {
            const where = menuCloseFocus(!!focusAfter, document.activeElement, content.current, document.body);
            if (where === "trigger") return;
            event.preventDefault();
            if (where === "after") focusAfter?.();
          }}
        >
          {children}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

/** The look of a menu row, for rows of other kinds (radio items) beside `MenuItem`. */
export const menuRowClass = classNames(
  "flex h-8 cursor-default select-none items-center gap-2 rounded-md px-2 text-[13px] outline-none",
  "data-highlighted:bg-muted data-disabled:opacity-50",
);

export interface MenuItemProps {
  children: ReactNode;
  onSelect?: (event: Event) => void;
  danger?: boolean;
  icon?: ReactNode;
  disabled?: boolean;
  title?: string;
  /** A count or a shortcut, shown small on the right. */
  tag?: ReactNode;
  className?: string;
}

export function MenuItem({ children, onSelect, danger, icon, disabled, title, tag, className }: MenuItemProps) {
  return (
    <DropdownMenu.Item
      onSelect={onSelect}
      disabled={disabled}
      title={title}
      className={classNames(
        menuRowClass,
        danger ? "text-danger" : "text-foreground",
        className,
      )}
    >
      {icon != null && <span className={classNames("flex shrink-0", danger ? "text-danger" : "text-muted-foreground")}>{icon}</span>}
      <span className="min-w-0 flex-1 truncate">{children}</span>
      {tag != null && <span className="ml-3 text-[10px] uppercase tracking-wider text-muted-foreground/70">{tag}</span>}
    </DropdownMenu.Item>
  );
}

export function MenuLabel({ children, className }: { children: ReactNode; className?: string }) {
  return <DropdownMenu.Label className={classNames("label px-2 pb-1 pt-1.5", className)}>{children}</DropdownMenu.Label>;
}

export function MenuSeparator({ className }: { className?: string }) {
  return <DropdownMenu.Separator className={classNames("my-1 h-px bg-border", className)} />;
}
