// The host's command line: `moraine-host --data-dir DIR`. The folder is
// required, so a test tool can never fall back to the user's own data.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace mor::app {

inline constexpr std::string_view kHostUsage = "usage: moraine-host --data-dir DIR";

// The data folder, or what is wrong with the arguments (after the program path).
std::expected<std::filesystem::path, std::string> parse_host_args(std::span<const char* const> args);

}  // namespace mor::app
