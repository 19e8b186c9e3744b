#include "app/host/host_args.h"

#include "app/setup/env_text.h"

namespace mor::app {

std::expected<std::filesystem::path, std::string> parse_host_args(std::span<const char* const> args) {
  if (args.size() != 2 || std::string_view(args[0]) != "--data-dir") return std::unexpected(std::string(kHostUsage));
  std::string_view dir = args[1];
  // Setup would treat such a folder as unset and use the per-user one instead.
  if (dir.empty() || !is_valid_utf8(dir)) return std::unexpected("the data folder must be a non-empty UTF-8 path");
  return std::filesystem::path(dir);
}

}  // namespace mor::app
