// Test stand-in for the start-up entry, with failures on request.
#pragma once

#include <mutex>
#include <optional>

#include "app/platform/autostart.h"

namespace mor::app {

// Keeps the enabled state in memory, with one mutex guarding all fields so that a test and the
// code under it may use different threads. Errors set by a test stay in force until replaced or
// cleared with nullopt.
class FakeAutostart : public Autostart {
 public:
  std::expected<bool, std::string> is_enabled() override {
    std::lock_guard lock(mutex_);
    if (read_error_) return std::unexpected(*read_error_);
    return enabled_;
  }
  std::expected<void, std::string> enable(LoginStart start) override {
    // change() takes the mutex itself and std::mutex is not recursive, so the lock below may only
    // be taken after it returns. A failed change leaves start_ as it was.
    auto changed = change(true);
    if (changed) {
      std::lock_guard lock(mutex_);
      start_ = start;
    }
    return changed;
  }
  std::expected<void, std::string> disable() override { return change(false); }

  // Sets the state directly, past any error set by fail_changes, and leaves start_ alone.
  void set_enabled(bool on) {
    std::lock_guard lock(mutex_);
    enabled_ = on;
  }
  // How the last enable() asked the program to start.
  std::optional<LoginStart> start() {
    std::lock_guard lock(mutex_);
    return start_;
  }
  void fail_reads(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    read_error_ = std::move(error);
  }
  void fail_changes(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    change_error_ = std::move(error);
  }

 private:
  std::expected<void, std::string> change(bool on) {
    std::lock_guard lock(mutex_);
    // The error is checked before the state is touched, so a failed change alters nothing.
    if (change_error_) return std::unexpected(*change_error_);
    enabled_ = on;
    return {};
  }

  std::mutex mutex_;
  bool enabled_ = false;
  std::optional<LoginStart> start_;
  std::optional<std::string> read_error_;
  std::optional<std::string> change_error_;
};

}  // namespace mor::app
