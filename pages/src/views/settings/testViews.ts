// Replies the Settings tests answer with.
import type { SettingsView, TrashItem, VaultFacts } from "./settingsTypes";

export function settingsView(over: Partial<SettingsView> = {}): SettingsView {
  return {
    capture_shortcut: "Ctrl+Shift+Space",
    default_capture_shortcut: "Ctrl+Shift+Space",
    capture_error: null,
    switch_shortcut: "Ctrl+Shift+J",
    default_switch_shortcut: "Ctrl+Shift+J",
    switch_error: null,
    active_context_id: null,
    autostart: false,
    autostart_available: true,
    vault_path: "/home/me/.local/share/moraine/vault",
    device_id: "dev-1",
    app_version: "0.1.0",
    platform_note: null,
    ...over,
  };
}

export function vaultFacts(over: Partial<VaultFacts> = {}): VaultFacts {
  return { path: "/v", contexts: 3, captures: 2, entries: 10, checkpoints: 1, revisions: 40, ...over };
}

export function trashItem(id: string, over: Partial<TrashItem> = {}): TrashItem {
  return { entity_type: "entry", id, label: `thought ${id}`, deleted_at: 1_700_000_000_000, ...over };
}
