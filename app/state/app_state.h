// The shell's main state for the whole run, shared by every command task.
#pragma once

#include <filesystem>
#include <mutex>

#include "app/settings/device_settings.h"
#include "core/vault/vault.h"

namespace mor::app {

struct AppState {
  std::filesystem::path settings_path;
  Vault vault;
  std::mutex settings_lock;  // guards `settings`
  DeviceSettings settings;
  bool tutorial = false;
};

}  // namespace mor::app
