// The workspace's own shortcuts: each shown, recorded and reset, with the reason of a refusal.
import { useMemo, useState } from "react";
import { useStore } from "zustand";
import { Button } from "../../frame/controls/Button";
import { appShortcuts, defaultShortcuts, type AppShortcut, type ShortcutId, type ShortcutScope } from "./appShortcuts";
import { keyTextOf } from "./keyText";
import { NotSavedLine, SettingsSection } from "./SettingsSection";
import { overlay } from "./shortcutChecks";
import { shortcutStore, type ShortcutStore } from "./shortcutStore";
import { useKeyRecorder } from "./useKeyRecorder";
import { WorkspaceKeys } from "./WorkspaceKeys";

interface ShortcutGroup {
  scope: ShortcutScope;
  title: string;
  note: string;
}

const kGroups: readonly ShortcutGroup[] = [
  {
    scope: "global",
    title: "Anywhere in the workspace",
    note: "These work whether or not Reader mode is on, and never while you are typing (Reader mode’s own key also works from a text field).",
  },
  {
    scope: "reader",
    title: "Only while Reader mode is on",
    note: "These do nothing in a panel where it is off. Esc leaves an edit (a second press gives up changes you have not saved).",
  },
];

interface RowProps {
  shortcut: AppShortcut;
  keys: string;
  recording: boolean;
  refusal: string | undefined;
  onChange(): void;
  onReset(): void;
}

function ShortcutRow({ shortcut, keys, recording, refusal, onChange, onReset }: RowProps) {
  return (
    <li data-shortcut={shortcut.id} className="flex flex-col gap-0.5 py-1.5">
      <div className="flex items-center justify-between gap-3">
        <span className="text-[13px] text-foreground">{shortcut.label}</span>
        <span className="flex shrink-0 items-center gap-1.5">
          {recording ? (
            <span role="status" className="text-[12px] text-accent">
              Press the new key… (Esc to cancel)
            </span>
          ) : (
            <WorkspaceKeys text={keys} />
          )}
          <Button size="sm" onClick={onChange} disabled={recording}>
            Change
          </Button>
          {keys !== shortcut.defaultKeys && (
            <Button size="sm" variant="ghost" onClick={onReset}>
              Reset
            </Button>
          )}
        </span>
      </div>
      <span className="text-[12px] text-muted-foreground">{shortcut.hint}</span>
      {refusal && (
        <span role="alert" className="text-[12px] text-danger">
          {refusal}
        </span>
      )}
    </li>
  );
}

export function KeyboardShortcutsSection({ store = shortcutStore }: { store?: ShortcutStore }) {
  const changed = useStore(store, (s) => s.changed);
  const saved = useStore(store, (s) => s.saved);
  const effective = useMemo(() => overlay(defaultShortcuts, changed), [changed]);
  const [recording, setRecording] = useState<ShortcutId | null>(null);
  const [refusals, setRefusals] = useState<Partial<Record<ShortcutId, string>>>({});

  const settle = (id: ShortcutId, refusal: string | undefined) =>
    setRefusals((all) => {
      const next = { ...all };
      if (refusal === undefined) delete next[id];
      else next[id] = refusal;
      return next;
    });

  useKeyRecorder(
    recording !== null,
    (e) => {
      const text = keyTextOf(e);
      if (text === undefined || recording === null) return;
      setRecording(null);
      settle(recording, store.getState().setShortcut(recording, text));
    },
    () => setRecording(null),
  );

  const nothingDiffers = Object.keys(changed).length === 0;

  return (
    <SettingsSection title="Keyboard shortcuts" data-section="keyboard-shortcuts">
      <p className="text-[12px] leading-relaxed text-muted-foreground">
        Reader mode reads your thoughts with the keyboard. Turn it on with the book button beside a context’s actions; it
        is on or off for each panel on its own, and each context remembers the thought you were on.
      </p>
      {kGroups.map(({ scope, title, note }) => (
        <div key={scope} className="mt-3" data-group={scope}>
          <div className="text-[12.5px] font-medium text-foreground">{title}</div>
          <p className="text-[12px] text-muted-foreground">{note}</p>
          <ul className="mt-1 divide-y divide-border">
            {appShortcuts
              .filter((s) => s.scope === scope)
              .map((s) => (
                <ShortcutRow
                  key={s.id}
                  shortcut={s}
                  keys={effective[s.id]}
                  recording={recording === s.id}
                  refusal={refusals[s.id]}
                  onChange={() => setRecording(s.id)}
                  onReset={() => settle(s.id, store.getState().resetShortcut(s.id))}
                />
              ))}
          </ul>
        </div>
      ))}
      <div className="mt-3 flex items-center justify-between gap-3">
        <p className="text-[12px] text-muted-foreground">
          A key is refused if another shortcut already has it, or if the app or a text field needs it.
        </p>
        <Button
          size="sm"
          disabled={nothingDiffers}
          onClick={() => {
            store.getState().restoreDefaults();
            setRefusals({});
          }}
        >
          Restore default shortcuts
        </Button>
      </div>
      {!saved && <NotSavedLine />}
    </SettingsSection>
  );
}
