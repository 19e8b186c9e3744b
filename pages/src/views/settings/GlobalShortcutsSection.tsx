// The two system-wide shortcuts: shown, recorded, reset and (for switching) turned off.
import { useState } from "react";
import { Button } from "../../frame/controls/Button";
import { ShortcutKeys } from "../../frame/controls/ShortcutKeys";
import { globalKeyTextOf } from "./keyText";
import { SettingsSection } from "./SettingsSection";
import type { GlobalShortcutName, SettingsView } from "./settingsTypes";
import { useKeyRecorder } from "./useKeyRecorder";

interface GlobalRow {
  which: GlobalShortcutName;
  name: string;
  hint: string;
}

const kRows: readonly GlobalRow[] = [
  {
    which: "capture",
    name: "Capture",
    hint: "Opens the command bar to capture into the context you’re working in, from any application.",
  },
  { which: "switch", name: "Switch", hint: "Opens the same bar straight into switching or searching contexts." },
];

function fieldsOf(view: SettingsView, which: GlobalShortcutName) {
  return which === "capture"
    ? { stored: view.capture_shortcut, fallback: view.default_capture_shortcut, error: view.capture_error }
    : { stored: view.switch_shortcut, fallback: view.default_switch_shortcut, error: view.switch_error };
}

export interface GlobalShortcutsSectionProps {
  view: SettingsView | null;
  onSet(which: GlobalShortcutName, text: string): void;
}

export function GlobalShortcutsSection({ view, onSet }: GlobalShortcutsSectionProps) {
  const [recording, setRecording] = useState<GlobalShortcutName | null>(null);

  useKeyRecorder(
    recording !== null,
    (e) => {
      const text = globalKeyTextOf(e);
      if (text === undefined || recording === null) return;
      setRecording(null);
      onSet(recording, text);
    },
    () => setRecording(null),
  );

  return (
    <SettingsSection title="Global shortcuts" data-section="global-shortcuts">
      {view && (
        <div className="flex flex-col gap-3">
          {kRows.map(({ which, name, hint }) => {
            const { stored, fallback, error } = fieldsOf(view, which);
            const isRecording = recording === which;
            return (
              <div key={which} data-shortcut={which} className="flex items-start justify-between gap-3">
                <div className="min-w-0">
                  <div className="text-[13px] font-medium text-foreground">{name}</div>
                  <div className="text-[12px] text-muted-foreground">{hint}</div>
                  {error && <div className="mt-0.5 text-[12px] text-danger">{error}</div>}
                </div>
                <div className="flex shrink-0 items-center gap-1.5">
                  {isRecording ? (
                    <span role="status" className="text-[12px] text-accent">
                      Press the new combination… (Esc to cancel)
                    </span>
                  ) : stored === "" ? (
                    <span className="text-[12px] text-muted-foreground">Off</span>
                  ) : (
                    <ShortcutKeys global={stored} />
                  )}
                  <Button size="sm" onClick={() => setRecording(which)} disabled={isRecording}>
                    Change
                  </Button>
                  {fallback !== "" && stored !== fallback && (
                    <Button size="sm" variant="ghost" onClick={() => onSet(which, fallback)}>
                      Reset
                    </Button>
                  )}
                  {which === "switch" && stored !== "" && (
                    <Button size="sm" variant="ghost" onClick={() => onSet("switch", "")}>
                      Turn off
                    </Button>
                  )}
                </div>
              </div>
            );
          })}
        </div>
      )}
      <p className="mt-3 text-[12px] leading-relaxed text-muted-foreground">
        Both work even when this window is closed.
        {" Avoid Ctrl+Alt+letter: on many keyboards that is AltGr."}
        {" Inside the bar: "}
        <ShortcutKeys app="Ctrl+K" />
        {" switch ·"} <ShortcutKeys app="Ctrl+N" />
        {" new context · "}
        <ShortcutKeys app="Ctrl+S" />
        {" checkpoint."}
      </p>
      {view?.platform_note && <p className="mt-2 text-[12px] text-warn">{view.platform_note}</p>}
    </SettingsSection>
  );
}
