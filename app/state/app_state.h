// The shell's main state for the whole run, shared by every command task.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>

#include "app/settings/device_settings.h"
#include "app/state/shortcut_errors.h"
#include "core/vault/vault.h"

namespace mor::app {

struct AppState {
  std::filesystem::path settings_path;
  Vault vault;
  std::mutex settings_lock;  // guards `settings`
  DeviceSettings settings;
  bool tutorial = false;
  ShortcutErrors shortcut_errors;
  std::atomic<bool> quitting{false};  // the quit sequence has begun
  // While set, the capture bar stays open when it loses focus (a recording is under way).
  std::mutex sticky_lock;
  bool sticky = false;
};

}  // namespace mor::app
