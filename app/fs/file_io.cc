#include "app/fs/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/fs/unique_fd.h"

namespace mor::app {

namespace fs = std::filesystem;

namespace {

CoreError errno_error(int err) { return CoreError::io(std::error_code(err, std::generic_category())); }

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_error(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Writes, flushes and closes; the caller removes the file on failure.
Status fill_and_close(UniqueFd fd, std::string_view bytes) {
  MOR_TRY(write_all(fd.get(), bytes));
  if (::fsync(fd.get()) != 0) return fail(errno_error(errno));
  if (int err = fd.close(); err != 0) return fail(errno_error(err));
  return {};
}

// rename(2) replaces a file whatever its permissions; a file the user made
// read-only is meant to stay as it is, so it is refused as the file system of
// other systems would. The mode bits decide as well, since access(2) lets a
// privileged process write anything.
Status refuse_read_only(const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return {};  // missing, or the rename will tell
  if (!S_ISREG(st.st_mode)) return {};
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
    return fail(errno_error(EACCES));
  return {};
}

}  // namespace

namespace {

// Reads to the end; none once more than `limit` bytes came.
Result<std::optional<std::string>> read_all(int fd, size_t limit) {
  std::string out;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_error(errno));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (out.size() > limit) return std::nullopt;
  }
  return out;
}

}  // namespace

Result<std::string> read_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail(errno_error(errno));
  auto bytes = read_all(fd.get(), SIZE_MAX);
  if (!bytes) return fail(bytes.error());
  return std::move(**bytes);
}

Result<std::optional<std::string>> read_small_regular_file(const fs::path& path, size_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fail(errno_error(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(errno_error(errno));
  if (S_ISDIR(st.st_mode)) return fail(errno_error(EISDIR));
  if (!S_ISREG(st.st_mode) || static_cast<uintmax_t>(st.st_size) > limit) return std::nullopt;
  return read_all(fd.get(), limit);  // none when it grew while we read
}

Status write_new_file(const fs::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(errno_error(errno));
  if (auto written = fill_and_close(std::move(fd), bytes); !written) {
    ::unlink(path.c_str());
    return written;
  }
  return {};
}

Status write_file(const fs::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(errno_error(errno));
  return fill_and_close(std::move(fd), bytes);
}

Status replace_file(const fs::path& target, const fs::path& temp, std::string_view bytes) {
  MOR_TRY(refuse_read_only(target));
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  // A temporary file left by an earlier run keeps its mode through O_TRUNC.
  if (fd && ::fchmod(fd.get(), 0600) != 0) return fail(errno_error(errno));
  Status written = fd ? fill_and_close(std::move(fd), bytes) : fail(errno_error(errno));
  if (written && ::rename(temp.c_str(), target.c_str()) != 0) written = fail(errno_error(errno));
  if (!written) {
    // Whatever holds the temporary name goes (a link only as itself).
    ::unlink(temp.c_str());
    return written;
  }
  fs::path folder = target.parent_path();
  return sync_folder(folder.empty() ? fs::path(".") : folder);
}

Status sync_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return fail(errno_error(errno));
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP)
    return fail(errno_error(errno));
  return {};
}

}  // namespace mor::app
