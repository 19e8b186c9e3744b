// One running program per data folder: the first start holds a lock file and
// listens on a Unix socket in a private (0700) folder; a later start finds the
// lock taken, tells the first through the socket to show its window, and ends.
// Only the same user's processes are listened to.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/instance_lock.h"

namespace mor::app {

class SingleInstance {
 public:
  enum class Role { First, Second };

  // Takes the lock for `key` (the data folder) under `runtime_folder`.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> acquire(const std::filesystem::path& runtime_folder,
                                                                            const std::string& key);
  ~SingleInstance();

  Role role() const { return role_; }
  // First instance: calls `on_second` on the main loop when a later start knocks.
  std::expected<void, std::string> listen(std::function<void()> on_second);
  // Second instance: asks the first to come forward.
  std::expected<void, std::string> knock();
  // Lets go of the lock and the socket (a relaunch needs them free).
  void release();

 private:
  SingleInstance() = default;
  Role role_ = Role::First;
  std::optional<InstanceLock> lock_;
  std::filesystem::path socket_path_;
  void* service_ = nullptr;  // GSocketService*
  std::function<void()> on_second_;
};


}  // namespace mor::app
