/*
 * Both names start from the application identifier; the test name adds a hash of the folder's
 * display text, so the same path leads to the same keys in a later run.
 */
#include "app/setup/key_service_name.h"

#include "app/platform/instance_lock.h"
#include "app/settings/app_folders.h"
#include "core/vault/vault_info.h"

namespace mor::app {

std::string_view key_service_name() { return kAppIdentifier; }

std::string test_key_service_name(const std::filesystem::path& root) {
  return std::string(kAppIdentifier) + ".test-" + fnv1a_hex(path_display_text(root));
}

}  // namespace mor::app
