// The frame every dialog of the main page is drawn in: a modal box over a dimmed backdrop.
import { useRef, type ReactNode } from "react";
import { Dialog } from "radix-ui";
import { classNames } from "../shared/classNames";
import { XIcon } from "../shared/icons";

export interface DialogFrameProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  className?: string;
  /** Keep the header for assistive technology only. */
  hideTitle?: boolean;
  /** A click outside the box does not close it. */
  keepOnOutsideClick?: boolean;
  /** The element to focus when the dialog closes, instead of the one that had the focus before. */
  returnFocusTo?: () => HTMLElement | null | undefined;
  children?: ReactNode;
}

export function DialogFrame({
  open,
  onOpenChange,
  title,
  description,
  className,
  hideTitle,
  keepOnOutsideClick,
  returnFocusTo,
  children,
}: DialogFrameProps) {
  // The primitive returns the focus only to its own trigger, and our dialogs are opened from
  // anywhere; so remember what had the focus when the dialog opened.
  const focusedBefore = useRef<Element | null>(null);
  const wasOpen = useRef(false);
  if (open && !wasOpen.current) focusedBefore.current = document.activeElement;
  wasOpen.current = open;

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay data-dialog-backdrop="" className="fixed inset-0 z-50 bg-black/55 backdrop-blur-[2px]" />
        <Dialog.Content
          data-dialog=""
          aria-describedby={undefined}
          onPointerDownOutside={keepOnOutsideClick ? (event) => event.preventDefault() : undefined}
          onInteractOutside={keepOnOutsideClick ? (event) => event.preventDefault() : undefined}
          onOpenAutoFocus={(event) => {
            // The field a dialog marks as its first stop takes the focus, wherever the dialog
            // was opened from (a closing menu would otherwise leave it on the first button).
            const first = (event.currentTarget as HTMLElement | null)?.querySelector<HTMLElement>("[data-autofocus]");
            if (!first) return;
            event.preventDefault();
            first.focus();
          }}
          onCloseAutoFocus={(event) => {
            const before = focusedBefore.current;
            const target =
              returnFocusTo?.() ?? (before instanceof HTMLElement && before.isConnected ? before : null);
            if (!target) return;
            event.preventDefault();
            target.focus();
          }}
          className={classNames(
            "fixed left-1/2 top-[14vh] z-50 flex max-h-[76vh] w-[92vw] max-w-[32rem] -translate-x-1/2 flex-col",
            "overflow-hidden rounded-xl border border-border bg-surface text-foreground shadow-2xl outline-none",
            className,
          )}
        >
          <div
            data-dialog-header=""
            className={hideTitle ? "sr-only" : "flex shrink-0 items-start gap-3 border-b border-border px-5 pb-3 pt-4"}
          >
            <div className="min-w-0 flex-1">
              <Dialog.Title className="text-[15px] font-semibold leading-snug">{title}</Dialog.Title>
              {description != null && <p className="mt-0.5 text-[12.5px] text-muted-foreground">{description}</p>}
            </div>
            <Dialog.Close
              aria-label="Close"
              title="Close"
              className="-mr-1.5 inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-md text-muted-foreground hover:bg-muted hover:text-foreground"
            >
              <XIcon size={15} />
            </Dialog.Close>
          </div>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export function DialogBody({ className, children }: { className?: string; children?: ReactNode }) {
  return <div className={classNames("min-h-0 flex-1 overflow-y-auto px-5 py-4", className)}>{children}</div>;
}

export function DialogFooter({ className, children }: { className?: string; children?: ReactNode }) {
  return (
    <div className={classNames("flex shrink-0 items-center justify-end gap-2 border-t border-border px-5 py-3", className)}>
      {children}
    </div>
  );
}
