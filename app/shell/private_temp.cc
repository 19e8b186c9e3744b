/*
 * Prepares a private parent, then creates a uniquely named folder in it; a failing step returns
 * its error text.
 */
#include "app/shell/private_temp.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/base/private_files.h"

namespace mor::app {

std::expected<std::filesystem::path, std::string> make_private_temp_folder(const std::filesystem::path& parent,
                                                                          const std::string& prefix) {
  if (auto made = create_private_folders(parent); !made) return std::unexpected(made.error().text());
  if (::chmod(parent.c_str(), 0700) != 0) return std::unexpected(std::strerror(errno));
  // mkdtemp replaces the six X's in place, so the string must be writable and holds the real path
  // afterwards.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::unexpected(std::strerror(errno));
  return std::filesystem::path(pattern);
}

}  // namespace mor::app
