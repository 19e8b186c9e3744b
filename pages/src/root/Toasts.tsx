// The toasts on screen, in a column at the foot of the window, above dialogs.
import { useStore } from "zustand";
import { classNames } from "../frame/shared/classNames";
import { uiStore, type UiStore } from "../frame/ui/uiStore";

export function Toasts({ store = uiStore }: { store?: UiStore }) {
  const toasts = useStore(store, (s) => s.toasts);
  if (toasts.length === 0) return null;
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-5 z-[60] flex flex-col items-center gap-2 px-4">
      {toasts.map((t) => (
        <div
          key={t.id}
          data-toast={t.kind}
          role={t.kind === "error" ? "alert" : "status"}
          className={classNames(
            "pointer-events-auto max-w-[34rem] rounded-lg border bg-surface px-3.5 py-2 text-[13px] shadow-lg",
            t.kind === "error" ? "border-danger/40 text-danger" : "border-border text-foreground",
          )}
        >
          {t.text}
        </div>
      ))}
    </div>
  );
}
