/*
 * Files are written with plain POSIX calls whose errno becomes an Io error, and stored files are
 * read whole through read_blob before they are written out.
 */
#include "core/services/export/export_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/private_files.h"
#include "core/blobs/blob_store.h"

namespace mor::md {

namespace {
// Call it straight after the failing call, before anything else can change errno.
CoreError last_io_error() { return CoreError::io(std::error_code(errno, std::system_category())); }
}  // namespace

// The exports lie in the program's own data folder: private, as the vault they come from.
Status make_folders(const std::filesystem::path& folder) { return create_private_folders(folder); }

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
  // The mode counts only when the file is created; a file already there keeps its own.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(last_io_error());
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from `done`.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is built before close, which may overwrite errno. A return of 0 sets no errno,
      // hence the generic error.
      CoreError error = n < 0 ? last_io_error() : CoreError::io(std::make_error_code(std::errc::io_error));
      ::close(fd);
      return fail(std::move(error));
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return fail(last_io_error());
  return {};
}

bool copy_stored_file(const std::filesystem::path& store, std::string_view sha256,
                      const std::filesystem::path& target) {
  auto bytes = read_blob(store, sha256);
  if (!bytes) return false;
  (void)write_file(target, *bytes);
  return true;
}

}  // namespace mor::md
