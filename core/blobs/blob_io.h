// File-descriptor helpers shared by the store's readers and writers.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "core/base/error.h"

namespace mor::blob_io {

inline constexpr size_t kChunk = 1 << 20;

inline CoreError last_error() { return CoreError::io(std::error_code(errno, std::system_category())); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now; close's own failure counts for a writer.
  Status close() {
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) return fail(last_error());
    return {};
  }

 private:
  int fd_;
};

// Reads up to n bytes, retrying interruptions; 0 at the end.
Result<size_t> read_some(int fd, char* buffer, size_t n);
// Writes everything, retrying interruptions; a write that takes nothing fails.
Status write_all(int fd, std::string_view bytes);
// Opens a stored file for reading (never through a link at its last step).
Result<Fd> open_for_reading(const std::filesystem::path& path);
// Makes the folder and its missing parents, each new one 0700.
Status make_folders(const std::filesystem::path& folder);
// Flushes a folder's entries; file systems that cannot flush folders count as success.
Status sync_folder(const std::filesystem::path& folder);
// The next temporary name beside `final_path`.
std::filesystem::path temporary_path(const std::filesystem::path& final_path);
// Makes the folders, lets `fill` write the temporary file (opened 0600, never
// through a link), flushes it when asked, and renames it over `final_path`
// (flushing the folder too). On a failure the temporary file is removed and
// the first failure is given.
Status write_atomic(const std::filesystem::path& final_path, bool flush, const std::function<Status(int fd)>& fill);
// Runs the between-passes test hook, when one is set.
void between_passes();
// Removes "*.tmp" files (exact case) last written more than an hour ago; ignores every failure.
void clean_stale_temporaries(const std::filesystem::path& folder);

}  // namespace mor::blob_io
