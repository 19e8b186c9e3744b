// The context this computer last made active may since have been archived or
// deleted (on another device, or from an older backup); starting in it would
// show something the user put away.
#pragma once

#include <filesystem>

#include "app/settings/device_settings.h"
#include "core/vault/vault.h"

namespace mor::app {

// Clears `active_context_id` when that context is archived or cannot be read
// (missing, deleted, or the read fails) and rewrites the settings file; a
// failed write is ignored, the memory keeps the change. A usable or absent
// id changes nothing and writes nothing. Gives whether it was cleared.
bool forget_unusable_active_context(const Vault& vault, DeviceSettings& settings,
                                    const std::filesystem::path& settings_path);

}  // namespace mor::app
