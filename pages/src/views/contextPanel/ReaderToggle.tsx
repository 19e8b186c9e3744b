// The button that turns Reader mode of one panel on or off.
import { memo } from "react";
import { effectiveShortcuts, useShortcutStore } from "../settings";
import { classNames } from "../../frame/shared/classNames";
import { keyLabel } from "../../frame/ui/platform";
import { setReaderMode } from "../../frame/workspace/workspaceController";

export function readerToggleTitle(on: boolean, shortcut: string): string {
  return on
    ? `Reader mode is on (${shortcut}). Up and Down move between thoughts`
    : `Read with the keyboard (${shortcut})`;
}

function BookOpenIcon() {
  return (
    <svg width={15} height={15} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M2 4h6a4 4 0 0 1 4 4v12a3 3 0 0 0-3-3H2zM22 4h-6a4 4 0 0 0-4 4v12a3 3 0 0 1 3-3h7z" />
    </svg>
  );
}

export const ReaderToggle = memo(function ReaderToggle({ panelId, on }: { panelId: string; on: boolean }) {
  // Drawn again when the user changes the key.
  useShortcutStore((s) => s.changed);
  const keys = effectiveShortcuts().readerToggle;
  const shortcut = keys ? keyLabel(keys) : "";
  return (
    <button
      type="button"
      aria-label="Reader mode"
      aria-pressed={on}
      aria-keyshortcuts={keys || undefined}
      title={readerToggleTitle(on, shortcut)}
      onClick={(event) => {
        setReaderMode(panelId, !on);
        if (!on) event.currentTarget.blur();
      }}
      className={classNames(
        "inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-md hover:bg-muted hover:text-foreground",
        on ? "bg-accent/15 text-accent" : "text-muted-foreground",
      )}
    >
      <BookOpenIcon />
    </button>
  );
});
