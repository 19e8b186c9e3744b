#include "app/shell/private_temp.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace mor::app {

std::expected<std::filesystem::path, std::string> make_private_temp_folder(const std::filesystem::path& parent,
                                                                          const std::string& prefix) {
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return std::unexpected(ec.message());
  if (::chmod(parent.c_str(), 0700) != 0) return std::unexpected(std::strerror(errno));
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::unexpected(std::strerror(errno));
  return std::filesystem::path(pattern);
}

}  // namespace mor::app
