// Launch at login.
import { SettingsSection } from "./SettingsSection";
import type { SettingsView } from "./settingsTypes";

export interface StartupSectionProps {
  view: SettingsView | null;
  onSet(enabled: boolean): void;
}

export function StartupSection({ view, onSet }: StartupSectionProps) {
  const unavailable = view !== null && !view.autostart_available;
  return (
    <SettingsSection title="Startup" data-section="startup">
      <label className={`flex items-center gap-2 text-[13px] text-foreground ${unavailable ? "opacity-50" : ""}`}>
        <input
          type="checkbox"
          className="accent-accent"
          checked={view?.autostart ?? false}
          disabled={view === null || unavailable}
          onChange={(e) => onSet(e.currentTarget.checked)}
        />
        <span>
          Launch at login, quietly in the <span className="font-medium">tray</span>
        </span>
      </label>
      {unavailable && (
        <p className="mt-1 text-[12px] text-muted-foreground">Available in the installed app, not in development builds.</p>
      )}
    </SettingsSection>
  );
}
