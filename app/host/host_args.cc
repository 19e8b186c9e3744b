/*
 * Reads the arguments in one pass and in any order, and gives either the parsed values or a text
 * to show the user.
 */
#include "app/host/host_args.h"

#include "app/setup/env_text.h"

namespace mor::app {

std::expected<HostArgs, std::string> parse_host_args(std::span<const char* const> args) {
  HostArgs parsed;
  bool have_dir = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // A repeated `--tutorial` fails this test and ends in the usage error, as does a second
    // `--data-dir` or one without a value.
    if (a == "--tutorial" && !parsed.tutorial) {
      parsed.tutorial = true;
    } else if (a == "--data-dir" && !have_dir && i + 1 < args.size()) {
      std::string_view dir = args[++i];
      // Setup would treat such a folder as unset and use the per-user one instead.
      if (dir.empty() || !is_valid_utf8(dir)) return std::unexpected("the data folder must be a non-empty UTF-8 path");
      parsed.data_dir = std::filesystem::path(dir);
      have_dir = true;
    } else {
      return std::unexpected(std::string(kHostUsage));
    }
  }
  if (!have_dir) return std::unexpected(std::string(kHostUsage));
  return parsed;
}

}  // namespace mor::app
