// The lock that keeps one program per data folder: a file in a private
// (0700) runtime folder, held with flock(2) for as long as the program runs.
// `moraine` and the command host take the same lock for the same folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mor::app {

class InstanceLock {
 public:
  // Opens the lock file for `key` (the data folder) under `runtime_folder`
  // and tries to take it; held() tells whether this process has it.
  static std::expected<InstanceLock, std::string> acquire(const std::filesystem::path& runtime_folder,
                                                         const std::string& key);
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_), held_(other.held_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  ~InstanceLock() { release(); }

  bool held() const { return held_; }
  // Lets go of the lock (closing the file).
  void release();

 private:
  InstanceLock(int fd, bool held) : fd_(fd), held_(held) {}
  int fd_ = -1;
  bool held_ = false;
};

// The folder for the lock and socket: $XDG_RUNTIME_DIR/app.moraine.desktop, else `fallback`.
std::filesystem::path runtime_folder(const std::filesystem::path& fallback);
// The name part of the lock file and socket for a key.
std::string fnv1a_hex(std::string_view text);
// The lock file's path for `key` under `folder`; the socket is the same with ".sock".
std::filesystem::path instance_lock_path(const std::filesystem::path& folder, const std::string& key);

}  // namespace mor::app
