// The host's command line: `moraine-host --data-dir DIR [--tutorial]`. The
// folder is required, so a test tool can never fall back to the user's own
// data; `--tutorial` starts as `moraine --tutorial` does, on the tutorial's
// own folder under DIR with its demo vault.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace mor::app {

inline constexpr std::string_view kHostUsage = "usage: moraine-host --data-dir DIR [--tutorial]";

struct HostArgs {
  std::filesystem::path data_dir;
  bool tutorial = false;
};

// The arguments (after the program path), or what is wrong with them.
std::expected<HostArgs, std::string> parse_host_args(std::span<const char* const> args);

}  // namespace mor::app
