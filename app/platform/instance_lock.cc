/*
 * Derives a lock file name from a key, picks the folder for it and takes a non-blocking flock on
 * the file. The lock lives as long as the open descriptor, so moving an InstanceLock hands over
 * the descriptor and release() closes it.
 */
#include "app/platform/instance_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/base/private_files.h"

namespace mor::app {

namespace fs = std::filesystem;

std::string fnv1a_hex(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  // Unsigned arithmetic wraps at 64 bits, as FNV-1a needs. Programs sharing a lock must compute
  // the same hash, or they would lock different files.
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return fmt::format("{:016x}", h);
}

fs::path runtime_folder(const fs::path& fallback) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value falls through to the fallback.
  if (runtime && *runtime == '/') return fs::path(runtime) / "app.moraine.desktop";
  return fallback;
}

fs::path instance_lock_path(const fs::path& folder, const std::string& key) {
  return folder / ("instance-" + fnv1a_hex(key) + ".lock");
}

std::expected<InstanceLock, std::string> InstanceLock::acquire(const fs::path& folder, const std::string& key) {
  if (auto made = create_private_folders(folder); !made) return std::unexpected(made.error().text());
  ::chmod(folder.c_str(), 0700);
  fs::path lock = instance_lock_path(folder, key);
  // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
  // after this process ends.
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  // A lock that cannot be taken is not an error here: the caller gets an object whose held() is
  // false.
  return InstanceLock(fd, ::flock(fd, LOCK_EX | LOCK_NB) == 0);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is let go before the other's descriptor is taken over; the self-check
    // above keeps this from closing the very descriptor being moved.
    release();
    fd_ = other.fd_;
    held_ = other.held_;
    other.fd_ = -1;
  }
  return *this;
}

void InstanceLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_ = false;
}

}  // namespace mor::app
