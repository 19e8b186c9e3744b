#include "app/settings/device_settings_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <stdio.h>

#include "app/fs/file_io.h"
#include "core/base/private_files.h"

namespace mor::app {

namespace fs = std::filesystem;

namespace {

// Names tried for the kept copy when several bad files meet in one second.
constexpr int kBadCopyNames = 100;
// Settings are a few kilobytes; anything much larger is no settings file.
constexpr size_t kMaxSettingsBytes = 1 << 20;

// Calls `keep` with free names for the bad file until one is not taken.
Status keep_under_bad_name(const fs::path& path, int64_t now, const std::function<Status(const fs::path&)>& keep) {
  std::string base = fmt::format("{}.bad-{}", path.filename().string(), format_stamp(now));
  for (int i = 1; i <= kBadCopyNames; ++i) {
    auto kept = keep(path.parent_path() / (i == 1 ? base : fmt::format("{}-{}", base, i)));
    if (kept || kept.error().io_code() != std::errc::file_exists) return kept;
  }
  return fail(CoreError::io(std::make_error_code(std::errc::file_exists)));
}

// Keeps what could not be parsed, under a name nothing else uses, before the
// defaults replace it: the user may want the old device id or connections back.
Status keep_bad_copy(const fs::path& path, std::string_view bytes, int64_t now) {
  return keep_under_bad_name(path, now, [&](const fs::path& copy) { return write_new_file(copy, bytes); });
}

// What is no settings file at all (a FIFO, a device, a huge file) is not read
// but moved aside whole, under the same kind of name.
Status move_aside(const fs::path& path, int64_t now) {
  return keep_under_bad_name(path, now, [&](const fs::path& name) -> Status {
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0)
      return fail(CoreError::io(std::error_code(errno, std::generic_category())));
    return {};
  });
}

Result<DeviceSettings> write_defaults(const fs::path& path) {
  DeviceSettings defaults = default_device_settings();
  MOR_TRY(write_device_settings(defaults, path));
  return defaults;
}

}  // namespace

fs::path settings_temp_path(const fs::path& path) {
  fs::path temp = path;
  temp.replace_extension("json.tmp");
  return temp;
}

Result<DeviceSettings> load_device_settings(const fs::path& path, const std::function<int64_t()>& clock) {
  auto bytes = read_small_regular_file(path, kMaxSettingsBytes);
  if (!bytes) {
    // Only a missing file is replaced; one that exists but cannot be read
    // may still hold the device's identity.
    if (bytes.error().io_code() != std::errc::no_such_file_or_directory) return fail(bytes.error());
    return write_defaults(path);
  }
  if (!*bytes) {
    MOR_TRY(move_aside(path, clock()));
    return write_defaults(path);
  }
  if (auto parsed = read_device_settings(**bytes)) return parsed;
  MOR_TRY(keep_bad_copy(path, **bytes, clock()));
  return write_defaults(path);
}

Status write_device_settings(const DeviceSettings& settings, const fs::path& path) {
  if (fs::path folder = path.parent_path(); !folder.empty()) MOR_TRY(create_private_folders(folder));
  return replace_file(path, settings_temp_path(path), format_device_settings(settings));
}

std::expected<void, std::string> set_active_context(std::mutex& lock, DeviceSettings& settings, const fs::path& path,
                                                    std::optional<std::string> context_id) {
  std::lock_guard guard(lock);
  settings.active_context_id = std::move(context_id);
  if (auto written = write_device_settings(settings, path); !written) return std::unexpected(written.error().display());
  return {};
}

}  // namespace mor::app
