/*
 * Reads the start's choices from the arguments and three environment variables; nothing is stored,
 * so each call sees the environment as it is then.
 */
#include "app/shell/start_switches.h"

#include <cstdlib>
#include <string_view>

namespace mor::app {

StartSwitches read_start_switches(std::span<const char* const> args) {
  StartSwitches s;
  // Index 0 is the program path. Switches add up in any order, and repeats change nothing.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--tutorial") s.tutorial = true;
    if (a == "--tutorial-reset") s.tutorial = s.reset = true;
    if (a == "--hidden") s.hidden = true;
    if (a == "--automation") s.automation = true;
  }
  return s;
}

bool single_instance_applies() {
  return getenv("MOR_DATA_DIR") == nullptr || getenv("MOR_SINGLE_INSTANCE") != nullptr;
}

std::filesystem::path web_data_folder(const std::filesystem::path& data_folder, bool tutorial) {
  const char* set = getenv("MOR_WEBVIEW_DATA_DIR");
  // Here an empty value counts as unset, unlike in single_instance_applies.
  if (set && *set) return set;
  return tutorial ? data_folder / "tutorial" / "webview" : data_folder / "webview";
}

}  // namespace mor::app
