#include "app/settings/active_context_check.h"

#include "app/settings/device_settings_file.h"
#include "core/records/context.h"

namespace mor::app {

bool forget_unusable_active_context(const Vault& vault, DeviceSettings& settings,
                                    const std::filesystem::path& settings_path) {
  if (!settings.active_context_id) return false;
  auto context = with_reader(*vault.shared, [&](sql::Connection& conn) {
    return load_context(conn, *settings.active_context_id);
  });
  if (context && !context->archived_at) return false;
  settings.active_context_id.reset();
  // Nothing here may stop the start: the next change of the settings writes the file again.
  (void)write_device_settings(settings, settings_path);
  return true;
}

}  // namespace mor::app
