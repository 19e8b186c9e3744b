// device.json on disk: loading with its fall-back to defaults, and the one
// writer every change of the settings goes through.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/settings/device_settings.h"
#include "core/base/clock.h"
#include "core/base/error.h"

namespace mor::app {

// This run's settings. A missing file is created with the defaults (and a
// new device id). A file that cannot be parsed is first kept beside it as
// `<name>.bad-<stamp>` (stamp from `clock`, format_stamp), then replaced by
// the defaults. What is not a regular file of at most 1 MiB (a FIFO, a device,
// also through a link) is never read: it is moved aside under such a name,
// then replaced by the defaults. A valid file is used as it is and not rewritten.
// Io: the file exists but cannot be read (nothing is replaced), the bad copy
// cannot be kept (nothing is replaced), or the defaults cannot be written.
Result<DeviceSettings> load_device_settings(const std::filesystem::path& path,
                                            const std::function<int64_t()>& clock = now_ms);

// Writes the settings to the temporary file beside it (settings_temp_path),
// flushed and renamed over it; creates missing folders first. Callers hold
// the settings lock. A read-only file is refused.
// Io: on failure the old file is unchanged and no temporary file is left
// (except when only the final folder flush fails: the new file is then in
// place but the rename may not survive a crash).
Status write_device_settings(const DeviceSettings& settings, const std::filesystem::path& path);

// device.json -> device.json.tmp (the extension replaced by "json.tmp").
std::filesystem::path settings_temp_path(const std::filesystem::path& path);

// Stores the active context (none clears it) and rewrites the file, holding
// `lock` (the lock that guards `settings`) throughout, so two writes never
// interleave and the file always matches a state the memory held. The
// record keeps the change even when the write fails; the error's display
// text is returned then.
std::expected<void, std::string> set_active_context(std::mutex& lock, DeviceSettings& settings,
                                                    const std::filesystem::path& path,
                                                    std::optional<std::string> context_id);

}  // namespace mor::app
