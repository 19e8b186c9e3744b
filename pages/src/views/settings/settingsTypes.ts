// What the Settings dialog reads from the program's replies.

export type GlobalShortcutName = "capture" | "switch";

export interface SettingsView {
  capture_shortcut: string;
  default_capture_shortcut: string;
  capture_error: string | null;
  switch_shortcut: string;
  default_switch_shortcut: string;
  switch_error: string | null;
  active_context_id: string | null;
  autostart: boolean;
  autostart_available: boolean;
  vault_path: string;
  device_id: string;
  app_version: string;
  platform_note: string | null;
}

export interface VaultFacts {
  path: string;
  contexts: number;
  captures: number;
  entries: number;
  checkpoints: number;
  revisions: number;
}

export interface TrashItem {
  entity_type: string;
  id: string;
  label: string;
  deleted_at: number;
}

