/*
 * Creates and tightens owner-only paths, setting the mode again after creation because the umask
 * filters the mode given to mkdir and open.
 */
#include "core/base/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mor {

namespace fs = std::filesystem;

namespace {
CoreError errno_error(int err) { return CoreError::io(std::error_code(err, std::generic_category())); }
}  // namespace

Status create_private_folders(const fs::path& folder) {
  fs::path part;
  for (const fs::path& name : folder.lexically_normal()) {
    part /= name;
    if (name.empty()) continue;  // the trailing separator of "a/b/"
    if (::mkdir(part.c_str(), 0700) == 0) {
      if (::chmod(part.c_str(), 0700) != 0) return fail(errno_error(errno));  // the umask may have taken bits
      continue;
    }
    // A name already taken is accepted if it leads to a folder, links included, and its mode stays
    // untouched.
    if (errno != EEXIST) return fail(errno_error(errno));
    std::error_code ec;
    if (!fs::is_directory(part, ec)) return fail(errno_error(ENOTDIR));
  }
  return {};
}

Status create_private_file_if_missing(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? Status{} : fail(errno_error(errno));
  // The error number is kept before close can overwrite errno.
  int failed = ::fchmod(fd, 0600) != 0 ? errno : 0;
  ::close(fd);
  if (failed) return fail(errno_error(failed));
  return {};
}

Status restrict_to_owner(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Status{} : fail(errno_error(errno));
  // Links are skipped because chmod would change their target.
  if (S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0) return {};
  // Owner and special bits stay: 0644 becomes 0600, 0755 becomes 0700.
  if (::chmod(path.c_str(), st.st_mode & 07700) != 0) return fail(errno_error(errno));
  return {};
}

}  // namespace mor
