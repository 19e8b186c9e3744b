// Environment, settings, window, vault, trash, revisions, changes and the work timer.
import type { ChangeBatch } from "../changes/changeTypes";
import { invokeCommand as call } from "./invokeCommand";

type Id = string;

export const environment = {
  get: () => call("app_environment"),
  enterTutorial: (restart?: boolean | null) => call("tutorial_enter", { restart: restart ?? null }),
  exitTutorial: () => call("tutorial_exit"),
  resetTutorial: () => call("tutorial_reset"),
};

export const settings = {
  get: () => call("settings_get"),
  setShortcut: (which: string, shortcut: string | null) => call("settings_set_shortcut", { which, shortcut }),
  setAutostart: (enabled: boolean) => call("settings_set_autostart", { enabled }),
};

export const ui = {
  setActive: (id?: Id | null) => call("active_context_set", { id: id ?? null }),
  showBar: (mode: string) => call("bar_show", { mode }),
  hideCapture: () => call("capture_window_hide"),
  resizeCapture: (height: number) => call("capture_window_resize", { height }),
  setCaptureSticky: (sticky: boolean) => call("capture_window_set_sticky", { sticky }),
  quit: () => call("app_quit"),
  flushDone: (id: number, failed: number, message?: string | null) =>
    call("app_flush_done", { id, failed, message: message ?? null }),
};

export const vault = {
  info: () => call("vault_info"),
  backup: () => call("backup_create"),
  exportMarkdown: () => call("export_markdown"),
  reveal: () => call("vault_reveal"),
};

export const trash = {
  list: () => call("trash_list"),
  latestInContext: (contextId: Id) => call("entry_latest_deletion", { context_id: contextId }),
  restore: (entityType: string, id: Id) => call("trash_restore", { entity_type: entityType, id }),
};

export const revision = {
  list: (entityType: string, id: Id) => call("revision_list", { entity_type: entityType, id }),
  restore: (revisionId: Id) => call("revision_restore", { revision_id: revisionId }),
};

export const changes = {
  seq: () => call<number>("change_seq"),
  since: (after: number) => call<ChangeBatch>("changes_since", { after }),
};

export const work = {
  status: () => call("work_status"),
  start: (mode: string) => call("work_start", { mode }),
  pause: () => call("work_pause"),
  resume: () => call("work_resume"),
  stop: () => call("work_stop"),
  totals: (bounds: unknown) => call("work_totals", { bounds }),
};
