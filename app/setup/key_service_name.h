// The credential store's service name for this run's keys. On the default
// data folder it is the application's own name; when the folder was chosen
// for the run (MOR_DATA_DIR, or the tutorial's own folder) it is that name
// followed by ".test-" and the 64-bit FNV-1a hash of the folder's path, so a
// test or tutorial folder never sees, and never overwrites, the user's keys.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mor::app {

// "app.moraine.desktop"
std::string_view key_service_name();

// "app.moraine.desktop.test-" and 16 lower-case hex digits of the hash of the
// path's UTF-8 text (bytes that are not UTF-8 become U+FFFD first).
std::string test_key_service_name(const std::filesystem::path& root);

}  // namespace mor::app
