// Throw-away folders that no other user can guess or enter: mkdtemp (0700)
// under our own private runtime folder, never a fixed name in /tmp.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace mor::app {

std::expected<std::filesystem::path, std::string> make_private_temp_folder(const std::filesystem::path& parent,
                                                                          const std::string& prefix);

}  // namespace mor::app
